#pragma once
// The report printer unit: the page store (page stream with its temporary page file, the
// splay-tree page coder, the page list and its saved-report file).
#include "output/PageList.h"
#include "output/PageStream.h"
#include "output/SplayCoder.h"
