// Messages for the user and the yes/no question, as a desktop dialog where one can be shown
// (zenity, else xmessage) and otherwise on the terminal. Every message also goes to standard
// error. BRUMTOLIN_DIALOGS=0 turns the desktop dialogs off (automated runs).
#pragma once

// A warning with a caption; returns when the user has closed it.
void sys_MessageBox(const char *text, const char *caption);

// A question with Yes and No; 1 for Yes. With nobody to ask (no dialog, no terminal) the
// answer is No.
int sys_AskYesNo(const char *text, const char *caption);
