#include "platform/dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char **environ;

// Runs a program with its arguments (no shell, so no text is ever interpreted as a command)
// and returns its exit code, or -1 when it could not be started.
static int Run(const char *const *argv) {
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, (char *const *)argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status)) return -1;
    int code = WEXITSTATUS(status);
    return code == 127 ? -1 : code;  // 127: the program does not exist
}

static bool DialogsAllowed(void) {
    const char *setting = getenv("BRUMTOLIN_DIALOGS");
    if (setting && strcmp(setting, "0") == 0) return false;
    const char *display = getenv("DISPLAY");
    return display && *display;
}

// Text without trailing line breaks, for one-line terminal output.
static std::string Trimmed(const char *text) {
    std::string s(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

void sys_MessageBox(const char *text, const char *caption) {
    std::string line = Trimmed(text);
    fprintf(stderr, "%s: %s\n", caption, line.c_str());
    if (!DialogsAllowed()) return;
    std::string title = std::string("--title=") + caption;
    std::string body = std::string("--text=") + line;
    const char *zenity[] = {"zenity", "--warning", "--no-markup", title.c_str(), body.c_str(), nullptr};
    if (Run(zenity) >= 0) return;
    const char *xmessage[] = {"xmessage", "-center", "-title", caption, "-buttons", "OK:0",
                              line.c_str(), nullptr};
    Run(xmessage);
}

int sys_AskYesNo(const char *text, const char *caption) {
    std::string line = Trimmed(text);
    if (DialogsAllowed()) {
        std::string title = std::string("--title=") + caption;
        std::string body = std::string("--text=") + line;
        const char *zenity[] = {"zenity", "--question", "--no-markup", title.c_str(), body.c_str(), nullptr};
        int code = Run(zenity);
        if (code == 0 || code == 1) return code == 0;
        const char *xmessage[] = {"xmessage", "-center", "-title", caption, "-buttons",
                                  "Yes:0,No:1", line.c_str(), nullptr};
        code = Run(xmessage);
        if (code == 0 || code == 1) return code == 0;
    }
    if (!isatty(0)) {
        fprintf(stderr, "%s: %s -> No\n", caption, line.c_str());
        return 0;
    }
    fprintf(stderr, "%s: %s [y/N] ", caption, line.c_str());
    char answer[64];
    if (!fgets(answer, sizeof answer, stdin)) return 0;
    return answer[0] == 'y' || answer[0] == 'Y';
}
