#pragma once

namespace RE50 {

// Engine classes answer "is kind of" questions by class identity: the address
// of a small static function of each class, `ClassId`. The function returns
// the class name so that no two bodies are identical and a linker that folds
// identical code cannot merge two identities.
//
// A root class (TWindow, TAsset, TMessage, ...) declares the virtual
// `GetClassName` and `IsKindOf` by hand; each class below it states its
// identity in one line:
//
//   class TMyClass : public TBase {
//    public:
//     RE50_CLASS_IDENTITY(TMyClass, TBase)
//
// The class name is also the name scripts and logs see, so it is spelt once.
using TClassId = const char* (*)();

}  // namespace RE50

// ClassId, GetClassName and an IsKindOf that accepts the class's own id and
// asks Base for the rest. Expands to public members; write it in a public
// section.
#define RE50_CLASS_IDENTITY(Class, Base) RE50_CLASS_IDENTITY_TESTED_BY(Class, Base, IsKindOf)

// The same, for a family whose own test has another name because IsKindOf
// goes on to a delegate after it (an animation's IsKindOfOwn, a model's or a
// mesh's IsA): Test accepts the class's own id and asks Base's Test for the
// rest.
#define RE50_CLASS_IDENTITY_TESTED_BY(Class, Base, Test)              \
  static const char* ClassId() { return #Class; }                     \
  const char* GetClassName() const override { return #Class; }        \
  bool Test(::RE50::TClassId classId) const override {                \
    return classId == &Class::ClassId || Base::Test(classId);         \
  }
