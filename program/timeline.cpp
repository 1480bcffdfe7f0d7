#include "program/timeline.h"

#include <algorithm>
#include <cmath>

#include "program/picture.h"
#include "program/sequencer.h"

double tml_TitleSeconds(void) { return pic_Seconds(1); }

double tml_EndSeconds(void) { return pic_Seconds(0); }

double tml_DemoSeconds(int bytesPerSecond) {
    return tml_TitleSeconds() + (double)SEQ_END_POSITION / bytesPerSecond + tml_EndSeconds();
}

int64_t tml_SceneStart(int key, int bytesPerSecond) {
    if (key == seq_SceneTable[0].key)
        return (int64_t)llround((DEMO_BLANK_SECONDS + DEMO_INTRO_SECONDS) * bytesPerSecond);
    for (const SwitchRow &row : seq_SwitchTable)
        if (row.target == key) return ((int64_t)row.threshold / 4 + 1) * 4;
    return -1;
}

int tml_SceneAt(int64_t bytes) {
    int scene = seq_SceneTable[0].key;
    for (const SwitchRow &row : seq_SwitchTable)
        if (bytes > row.threshold && scene == row.scene) scene = row.target;
    return scene;
}

bool tml_SceneSpan(int key, int bytesPerSecond, double *from, double *to) {
    int64_t start = tml_SceneStart(key, bytesPerSecond);
    if (start < 0 || bytesPerSecond <= 0) return false;
    int next = seq_NextScene(key);
    int64_t end = next ? tml_SceneStart(next, bytesPerSecond) : (int64_t)SEQ_END_POSITION;
    *from = (double)start / bytesPerSecond;
    *to = (double)end / bytesPerSecond;
    return true;
}

static double SpeedOf(int key) {
    const SceneRow *row = seq_Row(key);
    return row ? row->speed : 1.0;
}

DemoPoint tml_AtPosition(int64_t bytes, int bytesPerSecond) {
    double seconds = (double)bytes / bytesPerSecond;
    if (seconds < DEMO_BLANK_SECONDS) return {DEMO_BLANK, 0, seconds, seconds};
    if (seconds < DEMO_BLANK_SECONDS + DEMO_INTRO_SECONDS) {
        double t = seconds - DEMO_BLANK_SECONDS;
        return {DEMO_INTRO, 0, t, t};
    }
    if (bytes > SEQ_END_POSITION) {
        double t = (double)(bytes - SEQ_END_POSITION) / bytesPerSecond;
        return {t < tml_EndSeconds() ? DEMO_END : DEMO_DONE, 0, t, t};
    }
    int key = tml_SceneAt(bytes);
    // Between the table's position and the whole sample frame past it the scene is just on.
    double t = std::max(0.0, (double)(bytes - tml_SceneStart(key, bytesPerSecond)) / bytesPerSecond);
    return {DEMO_SCENES, key, t, t * SpeedOf(key)};
}

DemoPoint tml_AtTime(double seconds, int bytesPerSecond) {
    if (seconds < tml_TitleSeconds()) return {DEMO_TITLE, 0, seconds, seconds};
    double music = seconds - tml_TitleSeconds();
    return tml_AtPosition((int64_t)std::floor(music * bytesPerSecond), bytesPerSecond);
}
