#include "program/plugin_types.h"

#include "graph/constant.h"
#include "graph/factory.h"
#include "streams/blender.h"
#include "streams/fork.h"
#include "streams/loop.h"
#include "streams/mirror.h"
#include "streams/mixer.h"
#include "streams/screen.h"
#include "streams/shift.h"
#include "streams/texture.h"
#include "streams/window.h"
#include "values/key.h"
#include "values/oscilator.h"
#include "values/path.h"
#include "values/selector.h"

namespace {

template <class T>
PlugIn *Build(PlugInEntry *entry, PlugIn *next) {
    return new T(entry, next);
}

// In the order the names are tested; every type has its row in its place.
const PlugInType plugInTypes[] = {
    {"loop", Build<Loop>, &Loop::params},
    {"texture", Build<Texture>, &Texture::params},
    {"screen", Build<Screen>, &Screen::params},
    {"mirror", Build<Mirror>, &Mirror::params},
    {"oscilator", Build<Oscilator>, &Oscilator::params},
    {"constant", Build<Constant>, &Constant::params},
    {"window", Build<Window>, &Window::params},
    {"mixer", Build<Mixer>, &Mixer::params},
    {"path", Build<Path>, &Path::params},
    {"key", Build<Key>, &Key::params},
    {"fork", Build<Fork>, &Fork::params},
    {"selector", Build<Selector>, &Selector::params},
    {"blender", Build<Blender>, &Blender::params},
    {"shift", Build<Shift>, &Shift::params},
};

}  // namespace

const PlugInType *typ_Table(int *count) {
    *count = (int)(sizeof plugInTypes / sizeof plugInTypes[0]);
    return plugInTypes;
}

void typ_Register(void) { fac_SetTypes(plugInTypes, (int)(sizeof plugInTypes / sizeof plugInTypes[0])); }
