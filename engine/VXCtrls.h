#pragma once
// Unit VXCtrls: the printables, everything printed on a band or on the report page.
#include "engine/DataPrintables.h"
#include "engine/Pictures.h"
#include "engine/Printables.h"
#include "engine/RichText.h"
#include "engine/Shape.h"
#include "engine/Text.h"
