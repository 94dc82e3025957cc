#pragma once
// Reading component text into components, and writing components as component text.
//
// Reading into an existing root: the root's name (made unique by the root-name rule) and
// the properties the text writes are set on the root; properties not written keep their
// values; every nested object is created from its registered class, owned by the root
// and placed on the component that encloses it in the text; component references are
// resolved once the whole text is read (in the root, then the root's owners, then the
// global finder; a name found nowhere leaves the reference unset, as the platform does);
// event properties are bound by name to published methods of the root or its owners;
// finally every component read gets Loaded, in the order it was read.
//
// Errors raise with the line and the offending word: EParserError (syntax),
// EClassNotFound, EReadError (unknown property, bad value, duplicate name). Components
// created before the error stay where they were put, and get Loaded.
#include <functional>
#include <string>
#include <string_view>

#include "platform/classes/ComponentText.h"

class TComponent;

class EClassNotFound : public Exception { using Exception::Exception; };

void ReadComponentText(std::string_view text, TComponent& root);
void ReadComponentTree(const TTextObject& tree, TComponent& root);

TTextObject ComponentToTree(TComponent& root);
std::string WriteComponentText(TComponent& root);

// Installed by the forms layer: a root's name made unique among the application's
// windows, and lookup of a top-level component by name ("Form1.Query1").
void SetRootNameRule(std::function<std::string(TComponent& root, const std::string& name)> rule);
void SetGlobalComponentFinder(std::function<TComponent*(std::string_view name)> finder);
