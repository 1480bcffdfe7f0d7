#include "program/sequencer.h"

#include "base/state.h"
#include "graph/plugin.h"
#include "platform/music.h"
#include "program/picture.h"
#include "video/screen.h"

const SceneRow seq_SceneTable[SEQ_SCENES] = {
    {'1', "02/", "scene02.plg", 0.8}, {'2', "03/", "scene03.plg", 0.8},
    {'3', "06/", "scene06.plg", 1.0}, {'4', "07/", "scene07.plg", 0.8},
    {'5', "08/", "scene08.plg", 0.8}, {'6', "09/", "scene09.plg", 1.0},
    {'7', "10/", "scene10.plg", 0.8}, {'8', "11/", "scene11.plg", 1.0},
    {'9', "13/", "scene13.plg", 1.0}, {'0', "14/", "scene14.plg", 0.8},
    {'T', "17/", "scene17.plg", 0.8},
};

const SwitchRow seq_SwitchTable[SEQ_SWITCHES] = {
    {2982544, '1', '2'},  {4264168, '2', '3'},  {5450070, '3', '4'},  {6810684, '4', '5'},
    {8327916, '5', '6'},  {9719988, '6', '7'},  {10962404, '7', '8'}, {12392536, '8', '9'},
    {13515318, '9', '0'}, {14445396, '0', 'T'},
};

enum { FADE_STEP = 10, FADE_BLACK = -64 };

void seq_Begin(Sequencer *seq, int firstKey) {
    fadeLevel = 0;
    seq->fadingOut = 0;
    sceneSpeed = seq->speeds[firstKey];
    sceneStart = tim_Seconds();
    seq->outputs[firstKey]->GetStream(256, 256);
    sceneStart = tim_Seconds();  // the first frame's time is not counted
    seq->current = seq->pending = firstKey;
    seq->frameKey = 0;
}

void seq_Jump(Sequencer *seq, int key) {
    seq->current = seq->pending = key;
    seq->fadingOut = 0;
    keyHit[seq->frameKey] = 0;
    seq->frameKey = 0;
    fadeLevel = FADE_BLACK;
    sceneSpeed = seq->speeds[key];
}

void seq_Frame(Sequencer *seq) {
    if (seq->fadingOut) {
        if (fadeLevel > FADE_BLACK) fadeLevel -= FADE_STEP;
    } else {
        if (fadeLevel < 0) fadeLevel += FADE_STEP;
        if (fadeLevel > 0) fadeLevel = 0;
    }

    seq->outputs[seq->current]->GetStream(256, 256);

    keyHit[seq->frameKey] = 0;
    seq->frameKey = 0;

    if (seq->fadingOut && fadeLevel < FADE_BLACK + 1) {
        sceneStart = tim_Seconds();
        seq->current = seq->pending;
        fadeLevel = FADE_BLACK;
        seq->fadingOut = 0;
        sceneSpeed = seq->speeds[seq->pending];
    }
}

int seq_Input(Sequencer *seq, int key, int32_t position) {
    for (const SwitchRow &row : seq_SwitchTable)
        if (position > row.threshold && seq->current == row.scene && seq->pending != row.target)
            key = row.target;

    if (position > SEQ_END_POSITION) return 0;

    if (key == 0) return 1;
    seq->frameKey = key & 0xFF;
    keyHit[seq->frameKey] = 1;
    if (seq->frameKey == seq->current || !seq->outputs[seq->frameKey]) return 1;
    seq->fadingOut = 1;
    fadeLevel = 0;
    seq->pending = seq->frameKey;
    return 1;
}

SeqEnd seq_Run(Sequencer *seq) {
    for (;;) {
        seq_Frame(seq);
        int key = key_Read();
        if (key == KEY_ESCAPE) return SEQ_ESCAPE;
        if (!seq_Input(seq, key, mus_Position())) {
            pic_Show(0, seq->endPicture, seq->frame, seq->endPalette);
            return SEQ_END_OF_MUSIC;
        }
    }
}
