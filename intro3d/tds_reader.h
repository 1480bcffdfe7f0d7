// The 3D Studio (.3ds) scene reader: walks the chunk tree of an archive entry twice (counting,
// then filling) and returns the prepared scene.
//
// Limits: names of at most 63 bytes (longer ones are cut), at most 65 535 vertices, faces and
// keys per list, chunks nested at most TDS_MAX_DEPTH deep. Every read stays inside the chunk it
// belongs to and every chunk inside its parent and the entry; a file that breaks this, or
// refers to vertices, faces or mapping coordinates that its mesh does not have, is not read.
#pragma once
#include <cstdint>
#include <cstdio>

#include "intro3d/scene.h"

enum {
    TDS_OK = 1,
    TDS_FAILED = -1,
    TDS_MAX_DEPTH = 64,
};

// The entry's scene, prepared for drawing; nullptr when it is missing or cannot be read.
Scene3D *tds_Read(const char *name);
