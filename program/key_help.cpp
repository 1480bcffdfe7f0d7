/*
 * Holds the key help as two constant tables, each with a row count that follows the table's
 * length.
 */
#include "program/key_help.h"

// The demo's --help pads keys to 17 columns, so a longer text would run into its description.
const KeyHelp key_DemoKeys[] = {
    {"1-9, 0, T", "jump to a scene"},
    {"F11, Alt+Enter", "switch between the window and full screen"},
    {"Escape", "end the demo, as the close button does"},
};
// Counted here because the header declares the array without a length, which sizeof needs.
const int key_DemoKeyCount = sizeof key_DemoKeys / sizeof key_DemoKeys[0];

const KeyHelp key_LiveKeys[] = {
    {"1-9, 0, T", "jump to a scene"},
    {"Left, Right", "5 s back or on (with Shift: 1 s)"},
    {"F1", "show or hide the panels"},
    {"F2", "put the panels back in their first places"},
    {"F5", "build every scene again"},
    {"F6", "pause or play (Space too, while the panels show)"},
    {"F7", "the scene's time from 0 again"},
    {"F11, Alt+Enter", "full screen or window"},
    {"Escape", "quit"},
};
const int key_LiveKeyCount = sizeof key_LiveKeys / sizeof key_LiveKeys[0];
