#pragma once
// The class registry: the classes a component text may name, by name. Registering a
// class that is already registered changes nothing.
#include <string_view>

class TClassInfo;

void RegisterClass(const TClassInfo& cls);
void UnregisterClass(const TClassInfo& cls);
// Case-insensitive; nullptr when the name is not registered.
const TClassInfo* FindClass(std::string_view name);
