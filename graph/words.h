// The words of the script faults that an editor's language service (lang/) finds before
// anything is built, as the loader, the factory, the name check and the demo's start-up say
// them: one printf format each, used by both, so the editor says what the program says.
#pragma once

#define LST_WORDS_UNCLOSED_BEFORE "lst_Load(): '%c' in statement '%s' is never closed before section '%s'"
#define LST_WORDS_NO_SEMICOLON "lst_Load(): statement '%s' has no ';' before section '%s'"
#define LST_WORDS_NO_BRACE "lst_Load(): section '%s' has no '}' before section '%s'"
#define LST_WORDS_TOO_LONG "lst_Load(): statement longer than %d characters in section '%s'"
#define LST_WORDS_UNCLOSED "lst_Load(): '%c' in statement '%s' is never closed"
#define LST_WORDS_INCLUDES_ITSELF "lst_Load(): section '%s' includes itself"
#define FAC_WORDS_NO_LABEL "plg_Get(): label '%s' doesn't exists"
#define FAC_WORDS_NO_PLUGIN "plg_Get(): plugin '%s' doesn't exists"
#define PAR_WORDS_NO_PARAMETER "%s has no parameter '%s'"
#define DEMO_WORDS_NO_SCENE "section '%s' is missing from the script or empty"
// Follows a message when a declared name is near enough to be what was meant.
#define WORDS_DID_YOU_MEAN "; did you mean '%s'?"
