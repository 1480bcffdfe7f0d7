// Music playback over an AudioPlayer (the audio device unless a stand-in is set).
// The program calls these from its main thread (the window's close hook runs there too, between
// frames); one lock still keeps the player whole should two threads use it, as mus_Close
// promises to be safe from any thread.
#include "platform/music.h"

#include <cstdio>
#include <mutex>

#include "platform/audio.h"
#include "platform/dialog.h"
#include "platform/process.h"
#include "platform/regular_file.h"

static std::mutex lock;
static AudioPlayer *chosen = nullptr;
static AudioPlayer *player = nullptr;  // the open player, nullptr when closed
static int lastPosition = 0;

void mus_SetPlayer(AudioPlayer *p) { chosen = p; }

int mus_Open(const char *fileName) {
    AudioPlayer *p = chosen ? chosen : aud_DevicePlayer();
    AudioResult result = p->Open(fileName);
    if (result != AUDIO_OK) {
        char message[600], why[200];
        if (result == AUDIO_NO_DEVICE)
            snprintf(message, sizeof message, "Can't initialize sound device!");
        else if (!sys_CheckRegular(fileName, FILE_MAX_MUSIC, why, sizeof why))
            snprintf(message, sizeof message, "Can't play %s!\n%s %s.", fileName, fileName, why);
        else
            snprintf(message, sizeof message, "Can't play %s!", fileName);
        p->Close();
        sys_MessageBox(message, "Error");
        sys_Exit(SYS_END_START_FAILED);
    }
    std::lock_guard<std::mutex> guard(lock);
    player = p;
    lastPosition = 0;
    return 1;
}

int mus_Play(void) {
    std::lock_guard<std::mutex> guard(lock);
    if (player) player->Play();
    return 1;
}

int mus_Position(void) {
    std::lock_guard<std::mutex> guard(lock);
    if (player) lastPosition = (int)(uint32_t)player->Position();
    return lastPosition;
}

int mus_Seek(int bytes) {
    std::lock_guard<std::mutex> guard(lock);
    if (!player) return -1;
    int64_t reached = player->Seek(bytes);
    if (reached >= 0) lastPosition = (int)reached;
    return (int)reached;
}

void mus_Pause(int paused) {
    std::lock_guard<std::mutex> guard(lock);
    if (player) player->Pause(paused != 0);
}

int mus_BytesPerSecond(void) {
    std::lock_guard<std::mutex> guard(lock);
    int64_t rate = player ? player->BytesPerSecond() : 0;
    return rate > 0 ? (int)rate : 176400;
}

int mus_Close(void) {
    std::lock_guard<std::mutex> guard(lock);
    if (player) player->Close();
    player = nullptr;
    return 1;
}
