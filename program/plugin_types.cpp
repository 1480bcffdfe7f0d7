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
// value of time. The column after it marks the types that make pictures.
const PlugInType plugInTypes[] = {
    {"loop", Build<Loop>, &Loop::params, false, true},
    {"texture", Build<Texture>, &Texture::params, false, true},
    {"screen", Build<Screen>, &Screen::params, false, true},
    {"mirror", Build<Mirror>, &Mirror::params, false, true},
    {"oscilator", Build<Oscilator>, &Oscilator::params, true, false},
    {"constant", Build<Constant>, &Constant::params, true, false},
    {"window", Build<Window>, &Window::params, false, true},
    {"mixer", Build<Mixer>, &Mixer::params, false, true},
    {"path", Build<Path>, &Path::params, true, false},
    {"key", Build<Key>, &Key::params, false, false},
    {"fork", Build<Fork>, &Fork::params, false, true},
    {"selector", Build<Selector>, &Selector::params, false, false},
    {"blender", Build<Blender>, &Blender::params, false, true},
    {"shift", Build<Shift>, &Shift::params, false, true},
    {"music", Build<Music>, &Music::params, true, false},
    {"rotozoom", Build<Rotozoom>, &Rotozoom::params, false, true},
    {"integral", Build<Integral>, &Integral::params, false, false},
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
