#pragma once

namespace RE50 {

// Engine classes answer "is kind of" questions by class identity: the address
// of a small static function of each class. Each class declares
//
//   static const char* ClassId() { return "TMyClass"; }
//
// and answers `IsKindOf(id)` with `id == &TMyClass::ClassId || Base::IsKindOf(id)`.
// The function returns the class name so that no two bodies are identical and
// a linker that folds identical code cannot merge two identities.
using TClassId = const char* (*)();

}  // namespace RE50
