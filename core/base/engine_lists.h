#pragma once
#include <cassert>
#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

// The engine's list interface. A window, a sprite or a scene container hands
// out a TZtList without fixing how its elements are stored; iteration goes
// through heap iterator objects behind the same kind of virtual interface.
// The collections kept this way are short, so a virtual call per step is fine.

namespace RE50 {

// Sole owner of one heap object that can copy itself through Clone(): the
// holder through which code keeps a list iterator.
template <class T>
class TOwnedObject {
 public:
  TOwnedObject() = default;
  explicit TOwnedObject(T* object) : object_(object) {}
  TOwnedObject(const TOwnedObject& other) : object_(CloneOf(other)) {}
  TOwnedObject(TOwnedObject&&) noexcept = default;
  TOwnedObject& operator=(const TOwnedObject& other) {
    if (this != &other) object_.reset(CloneOf(other));
    return *this;
  }
  TOwnedObject& operator=(TOwnedObject&&) noexcept = default;

  void Reset(T* object = nullptr) { object_.reset(object); }
  T* Get() const { return object_.get(); }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_.get(); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  static T* CloneOf(const TOwnedObject& other) {
    return other.object_ ? other.object_->Clone() : nullptr;
  }

  std::unique_ptr<T> object_;
};

namespace list_detail {

// The order Sort uses: operator< of the element; addresses for pointers;
// owner order for shared pointers, so that aliasing pointers to one object
// sort together.
template <class T>
struct TElementOrder {
  static constexpr bool kAvailable = requires(const T& a, const T& b) {
    { a < b } -> std::convertible_to<bool>;
  };
  bool operator()(const T& a, const T& b) const { return std::less<T>()(a, b); }
};

template <class U>
struct TElementOrder<std::shared_ptr<U>> {
  static constexpr bool kAvailable = true;
  bool operator()(const std::shared_ptr<U>& a, const std::shared_ptr<U>& b) const {
    return a.owner_before(b);
  }
};

}  // namespace list_detail

// Changing operations answer true when done and false when the implementation
// does not support them (or the iterator given does not belong to the list).
// Iterator-creating operations put the new iterator in the caller's holder
// and return that holder.
template <class T>
class TZtList {
 public:
  class TIteratorData {
   public:
    virtual TIteratorData* Clone() const = 0;
    virtual ~TIteratorData() = default;
    // Not allowed on an end position.
    virtual const T& Get() const = 0;
    virtual T& Get() = 0;
    // Moving past either end is not allowed.
    virtual void Next() = 0;
    virtual void Prev() = 0;
    // True when other is of the same kind, of the same list and at the same
    // position.
    virtual bool Equals(const TIteratorData& other) const = 0;
  };
  using TIteratorHolder = TOwnedObject<TIteratorData>;

  // Both need a non-empty list.
  virtual T& Front() {
    TIteratorHolder it;
    Begin(it);
    return it->Get();
  }
  virtual T& Back() {
    TIteratorHolder it;
    End(it);
    it->Prev();
    return it->Get();
  }

  virtual TIteratorHolder& Begin(TIteratorHolder& holder) const = 0;
  virtual TIteratorHolder& Begin(TIteratorHolder& holder) = 0;
  virtual TIteratorHolder& End(TIteratorHolder& holder) const = 0;
  virtual TIteratorHolder& End(TIteratorHolder& holder) = 0;
  // Reverse iterators walk from the last element (ReverseBegin) to one before
  // the first (ReverseEnd).
  virtual TIteratorHolder& ReverseBegin(TIteratorHolder& holder) const = 0;
  virtual TIteratorHolder& ReverseBegin(TIteratorHolder& holder) = 0;
  virtual TIteratorHolder& ReverseEnd(TIteratorHolder& holder) const = 0;
  virtual TIteratorHolder& ReverseEnd(TIteratorHolder& holder) = 0;

  // Inserts a copy of value so that it comes just before position in the
  // iterator's own direction of travel.
  virtual bool InsertBefore(const TIteratorData& position, const T& value) = 0;
  virtual bool IsEmpty() const = 0;
  virtual bool PushBack(const T& value) = 0;
  virtual bool PushFront(const T& value) = 0;
  virtual bool PopBack() = 0;
  virtual bool PopFront() = 0;
  // The iterator is not advanced and must not be used afterwards.
  virtual bool Erase(const TIteratorData& position) = 0;
  virtual bool Clear() = 0;
  virtual bool Sort() = 0;

  // Pushes every element of other at the back, in order; stops at the first
  // refused push. A list cannot be appended to itself.
  virtual bool AppendAll(const TZtList& other) {
    if (&other == this) return false;
    TIteratorHolder it;
    TIteratorHolder end;
    other.Begin(it);
    other.End(end);
    for (; !it->Equals(*end); it->Next()) {
      if (!PushBack(it->Get())) return false;
    }
    return true;
  }

  virtual std::size_t Size() const = 0;
  // Whether the elements sit in one contiguous array.
  virtual bool IsRandomAccess() const = 0;
  virtual ~TZtList() = default;
};

// Calls visit(item) for every item of the list, in order.
template <class T, class Visit>
void ForEachItem(const TZtList<T>& list, Visit visit) {
  typename TZtList<T>::TIteratorHolder it;
  typename TZtList<T>::TIteratorHolder end;
  list.End(end);
  for (list.Begin(it); !it->Equals(*end); it->Next()) visit(it->Get());
}

namespace list_detail {

// A position in a std::vector kept as an index, so that growing the array
// does not move it. A full bidirectional iterator, so std::reverse_iterator
// can walk it backward.
template <class T>
class TIndexCursor {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = T*;
  using reference = T&;

  TIndexCursor() = default;
  TIndexCursor(std::vector<T>* items, std::size_t index) : items_(items), index_(index) {}

  T& operator*() const {
    assert(index_ < items_->size());
    return (*items_)[index_];
  }
  T* operator->() const { return &**this; }
  TIndexCursor& operator++() {
    ++index_;
    return *this;
  }
  TIndexCursor& operator--() {
    --index_;
    return *this;
  }
  TIndexCursor operator++(int) {
    TIndexCursor old = *this;
    ++index_;
    return old;
  }
  TIndexCursor operator--(int) {
    TIndexCursor old = *this;
    --index_;
    return old;
  }
  bool operator==(const TIndexCursor&) const = default;

  std::size_t Index() const { return index_; }

 private:
  std::vector<T>* items_ = nullptr;
  std::size_t index_ = 0;
};

// How a container's iterators become the cursors that list iterators keep,
// and back.
template <class Storage>
struct TCursorOf;

template <class T>
struct TCursorOf<std::list<T>> {
  using Cursor = typename std::list<T>::iterator;
  static Cursor At(std::list<T>&, Cursor it) { return it; }
  static Cursor ToStorage(std::list<T>&, Cursor cursor) { return cursor; }
};

template <class T>
struct TCursorOf<std::vector<T>> {
  using Cursor = TIndexCursor<T>;
  static Cursor At(std::vector<T>& items, typename std::vector<T>::iterator it) {
    return Cursor(&items, static_cast<std::size_t>(it - items.begin()));
  }
  static typename std::vector<T>::iterator ToStorage(std::vector<T>& items, const Cursor& cursor) {
    return items.begin() + static_cast<std::ptrdiff_t>(cursor.Index());
  }
};

// A list iterator: the list it belongs to and a cursor into its storage.
// With a reverse cursor it keeps the position after its logical one, as
// std::reverse_iterator does: ReverseBegin keeps the end, ReverseEnd the
// first element, and Get reads the element before the kept position.
template <class T, class Cursor>
class TCursorIterator : public TZtList<T>::TIteratorData {
  using Data = typename TZtList<T>::TIteratorData;

 public:
  TCursorIterator(const TZtList<T>* list, Cursor cursor) : list_(list), cursor_(cursor) {}
  TCursorIterator* Clone() const override { return new TCursorIterator(*this); }
  const T& Get() const override { return *cursor_; }
  T& Get() override { return *cursor_; }
  void Next() override { ++cursor_; }
  void Prev() override { --cursor_; }
  bool Equals(const Data& other) const override {
    const auto* o = dynamic_cast<const TCursorIterator*>(&other);
    return o != nullptr && o->list_ == list_ && o->cursor_ == cursor_;
  }

  const TZtList<T>* List() const { return list_; }
  const Cursor& Position() const { return cursor_; }

 private:
  const TZtList<T>* list_;
  Cursor cursor_;
};

// What the two engine lists share, over a standard container. The operations
// that differ between them stay for the concrete lists to answer.
template <class T, class Storage>
class TStdList : public TZtList<T> {
  using Base = TZtList<T>;
  using Traits = TCursorOf<Storage>;
  using Cursor = typename Traits::Cursor;
  using ReverseCursor = std::reverse_iterator<Cursor>;

 public:
  using typename Base::TIteratorData;
  using typename Base::TIteratorHolder;
  using Iter = TCursorIterator<T, Cursor>;
  using ReverseIter = TCursorIterator<T, ReverseCursor>;

  TIteratorHolder& Begin(TIteratorHolder& holder) const override { return Mutable().Begin(holder); }
  TIteratorHolder& Begin(TIteratorHolder& holder) override {
    holder.Reset(new Iter(this, First()));
    return holder;
  }
  TIteratorHolder& End(TIteratorHolder& holder) const override { return Mutable().End(holder); }
  TIteratorHolder& End(TIteratorHolder& holder) override {
    holder.Reset(new Iter(this, Last()));
    return holder;
  }
  TIteratorHolder& ReverseBegin(TIteratorHolder& holder) const override {
    return Mutable().ReverseBegin(holder);
  }
  TIteratorHolder& ReverseBegin(TIteratorHolder& holder) override {
    holder.Reset(new ReverseIter(this, ReverseCursor(Last())));
    return holder;
  }
  TIteratorHolder& ReverseEnd(TIteratorHolder& holder) const override {
    return Mutable().ReverseEnd(holder);
  }
  TIteratorHolder& ReverseEnd(TIteratorHolder& holder) override {
    holder.Reset(new ReverseIter(this, ReverseCursor(First())));
    return holder;
  }

  bool InsertBefore(const TIteratorData& position, const T& value) override {
    if (const Iter* it = Own<Iter>(position)) {
      items_.insert(Traits::ToStorage(items_, it->Position()), value);
      return true;
    }
    if (const ReverseIter* it = Own<ReverseIter>(position)) {
      // Inserting before the kept position puts the value after the logical
      // element in storage order, which is before it walking backward.
      items_.insert(Traits::ToStorage(items_, it->Position().base()), value);
      return true;
    }
    return false;
  }
  bool IsEmpty() const override { return items_.empty(); }
  bool PushBack(const T& value) override {
    items_.push_back(value);
    return true;
  }
  // An empty list is left as it is.
  bool PopBack() override {
    if (!items_.empty()) items_.pop_back();
    return true;
  }
  bool Erase(const TIteratorData& position) override {
    if (const Iter* it = Own<Iter>(position)) {
      if (it->Position() == Last()) return false;
      items_.erase(Traits::ToStorage(items_, it->Position()));
      return true;
    }
    if (const ReverseIter* it = Own<ReverseIter>(position)) {
      if (it->Position().base() == First()) return false;
      items_.erase(std::prev(Traits::ToStorage(items_, it->Position().base())));
      return true;
    }
    return false;
  }
  bool Clear() override {
    items_.clear();
    return true;
  }
  std::size_t Size() const override { return items_.size(); }
  // The elements in order, for walks that need no heap iterators; erasing
  // one element through the list leaves the others' positions valid.
  const Storage& Items() const { return items_; }

 protected:
  Cursor First() { return Traits::At(items_, items_.begin()); }
  Cursor Last() { return Traits::At(items_, items_.end()); }

  Storage items_;

 private:
  // Iterators from a const list still refer to it; element access through
  // them is the caller's promise to keep it const.
  TStdList& Mutable() const { return const_cast<TStdList&>(*this); }
  // position as an iterator of the given kind of this very list, else null.
  template <class Kind>
  const Kind* Own(const TIteratorData& position) const {
    const auto* it = dynamic_cast<const Kind*>(&position);
    return it != nullptr && it->List() == this ? it : nullptr;
  }
};

}  // namespace list_detail

// A TZtList over a doubly linked list; supports every operation.
template <class T>
class TZtLinkList : public list_detail::TStdList<T, std::list<T>> {
  using Base = list_detail::TStdList<T, std::list<T>>;

 public:
  using TZtLinkListIter = typename Base::Iter;
  using TZtLinkListReverseIter = typename Base::ReverseIter;

  bool PushFront(const T& value) override {
    this->items_.push_front(value);
    return true;
  }
  // An empty list is left as it is.
  bool PopFront() override {
    if (!this->items_.empty()) this->items_.pop_front();
    return true;
  }
  // Stable. Element types without an order cannot be sorted.
  bool Sort() override {
    using Order = list_detail::TElementOrder<T>;
    if constexpr (Order::kAvailable) {
      this->items_.sort(Order());
      return true;
    } else {
      return false;
    }
  }
  bool IsRandomAccess() const override { return false; }
};

// A TZtList over a growable array. Front insertion, front removal and
// sorting are not supported and answer false. Its iterators keep an element
// index, so growing the array does not move them.
template <class T>
class TZtVectorList : public list_detail::TStdList<T, std::vector<T>> {
  using Base = list_detail::TStdList<T, std::vector<T>>;

 public:
  using TZtVectorListIter = typename Base::Iter;
  using TZtVectorListReverseIter = typename Base::ReverseIter;
  using Base::Begin;

  bool PushFront(const T&) override { return false; }
  bool PopFront() override { return false; }
  bool Sort() override { return false; }
  bool IsRandomAccess() const override { return true; }

  // The concrete iterator at the first element.
  virtual TOwnedObject<TZtVectorListIter>& Begin(TOwnedObject<TZtVectorListIter>& holder) {
    holder.Reset(new TZtVectorListIter(this, this->First()));
    return holder;
  }
};

}  // namespace RE50
