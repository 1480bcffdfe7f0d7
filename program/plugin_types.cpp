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
    {"loop", Build<Loop>},
    {"texture", Build<Texture>},
    {"screen", Build<Screen>},
    {"mirror", Build<Mirror>},
    {"oscilator", Build<Oscilator>},
    {"constant", Build<Constant>},
    {"window", Build<Window>},
    {"mixer", Build<Mixer>},
    {"path", Build<Path>},
    {"key", Build<Key>},
    {"fork", Build<Fork>},
    {"selector", Build<Selector>},
    {"blender", Build<Blender>},
    {"shift", Build<Shift>},
};

}  // namespace

void typ_Register(void) { fac_SetTypes(plugInTypes, (int)(sizeof plugInTypes / sizeof plugInTypes[0])); }
