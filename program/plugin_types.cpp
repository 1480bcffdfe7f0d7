#include "program/plugin_types.h"

#include <mutex>

#include "graph/constant.h"
#include "graph/factory.h"
#include "streams/blender.h"
#include "streams/fork.h"
#include "streams/loop.h"
#include "streams/mirror.h"
#include "streams/mixer.h"
#include "streams/rotozoom.h"
#include "streams/screen.h"
#include "streams/shift.h"
#include "streams/texture.h"
#include "streams/window.h"
#include "values/integral.h"
#include "values/key.h"
#include "values/music.h"
#include "values/oscilator.h"
#include "values/path.h"
#include "values/selector.h"

namespace {

template <class T>
PlugIn *Build(PlugInEntry *entry, PlugIn *next) {
    return new T(entry, next);
}

// In the order the names are tested; every type has its row in its place. The last column says
// whether a value may be asked ahead: a constant, an oscilator and a path depend on the scene
// time alone, music on the music position, which moves with it; a key counts presses, a
// selector keeps its choice and an integral its sum, so each has a state, and a stream is no
// value of time.
const PlugInType plugInTypes[] = {
    {"loop", Build<Loop>, &Loop::params, false},
    {"texture", Build<Texture>, &Texture::params, false},
    {"screen", Build<Screen>, &Screen::params, false},
    {"mirror", Build<Mirror>, &Mirror::params, false},
    {"oscilator", Build<Oscilator>, &Oscilator::params, true},
    {"constant", Build<Constant>, &Constant::params, true},
    {"window", Build<Window>, &Window::params, false},
    {"mixer", Build<Mixer>, &Mixer::params, false},
    {"path", Build<Path>, &Path::params, true},
    {"key", Build<Key>, &Key::params, false},
    {"fork", Build<Fork>, &Fork::params, false},
    {"selector", Build<Selector>, &Selector::params, false},
    {"blender", Build<Blender>, &Blender::params, false},
    {"shift", Build<Shift>, &Shift::params, false},
    {"music", Build<Music>, &Music::params, true},
    {"rotozoom", Build<Rotozoom>, &Rotozoom::params, false},
    {"integral", Build<Integral>, &Integral::params, false},
};

}  // namespace

const PlugInType *typ_Table(int *count) {
    *count = (int)(sizeof plugInTypes / sizeof plugInTypes[0]);
    return plugInTypes;
}

void typ_Register(void) {
    // Set once: a tool builds scenes on a thread of its own while its window's thread reads the
    // table, and a later call must not write it again under that reader.
    static std::once_flag registered;
    std::call_once(registered, [] { fac_SetTypes(plugInTypes, (int)(sizeof plugInTypes / sizeof plugInTypes[0])); });
}
