#pragma once
// What the program says of itself: its title (the executable's name without its
// extension until the application sets another).
#include <string>

std::string ApplicationTitle();
void SetApplicationTitle(const std::string& title);
