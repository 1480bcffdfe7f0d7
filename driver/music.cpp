// Music playback. The stream is opened and played through the audio layer of platform/.
#include "driver/music.h"

int mus_Close(void) { return 1; }
