#include "program/sequencer.h"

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

const SceneRow *seq_Row(int key) {
    for (const SceneRow &row : seq_SceneTable)
        if (row.key == key) return &row;
    return nullptr;
}

bool seq_IsSceneKey(int key) { return seq_Row(key) != nullptr; }

int seq_SceneKey(int typed) {
    if (typed == 't') typed = 'T';
    return seq_IsSceneKey(typed) ? typed : 0;
}

int seq_NextScene(int key) {
    for (const SwitchRow &row : seq_SwitchTable)
        if (row.scene == key) return row.target;
    return 0;
}

int seq_TableKey(int32_t position, int current, int pending, int key) {
    for (const SwitchRow &row : seq_SwitchTable)
        if (position > row.threshold && current == row.scene && pending != row.target) key = row.target;
    return key;
}
