#pragma once

// Libraries that the first screen does not need (multimedia, PDF, positioning) are read on first
// use instead of at start: each lives in a small library beside the program (or in the build
// folder, for programs run from it) that hands out its part through one C function.
namespace LazyLibrary {

// The function `symbol` of `fileName`, reading the library the first time; null (with a
// warning) when it cannot be read. A library once read stays for the life of the process.
void* resolve(const char* fileName, const char* symbol);

// The factory of a part (a class naming its kLibrary, kFactory and Factory type), or null.
template <typename Part>
typename Part::Factory factoryOf() {
    return reinterpret_cast<typename Part::Factory>(resolve(Part::kLibrary, Part::kFactory));
}

}  // namespace LazyLibrary
