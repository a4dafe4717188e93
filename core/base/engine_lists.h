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

// A TZtList over a doubly linked list; supports every operation.
template <class T>
class TZtLinkList : public TZtList<T> {
  using Base = TZtList<T>;
  using Storage = std::list<T>;

 public:
  using typename Base::TIteratorData;
  using typename Base::TIteratorHolder;

  class TZtLinkListIter : public TIteratorData {
   public:
    TZtLinkListIter(TZtLinkList* list, typename Storage::iterator node) : list_(list), node_(node) {}
    TZtLinkListIter* Clone() const override { return new TZtLinkListIter(*this); }
    const T& Get() const override { return Checked(); }
    T& Get() override { return Checked(); }
    void Next() override { ++node_; }
    void Prev() override { --node_; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TZtLinkListIter*>(&other);
      return o != nullptr && o->list_ == list_ && o->node_ == node_;
    }

   private:
    friend class TZtLinkList;
    T& Checked() const {
      assert(node_ != list_->items_.end());
      return *node_;
    }
    TZtLinkList* list_;
    typename Storage::iterator node_;
  };

  // Keeps the node after its logical position: ReverseBegin keeps the end
  // sentinel, ReverseEnd the first node, and Get reads the node before.
  class TZtLinkListReverseIter : public TIteratorData {
   public:
    TZtLinkListReverseIter(TZtLinkList* list, typename Storage::reverse_iterator node)
        : list_(list), node_(node) {}
    TZtLinkListReverseIter* Clone() const override { return new TZtLinkListReverseIter(*this); }
    const T& Get() const override { return Checked(); }
    T& Get() override { return Checked(); }
    void Next() override { ++node_; }
    void Prev() override { --node_; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TZtLinkListReverseIter*>(&other);
      return o != nullptr && o->list_ == list_ && o->node_ == node_;
    }

   private:
    friend class TZtLinkList;
    T& Checked() const {
      assert(node_ != list_->items_.rend());
      return *node_;
    }
    TZtLinkList* list_;
    typename Storage::reverse_iterator node_;
  };

  TIteratorHolder& Begin(TIteratorHolder& holder) const override { return Mutable().Begin(holder); }
  TIteratorHolder& Begin(TIteratorHolder& holder) override {
    holder.Reset(new TZtLinkListIter(this, items_.begin()));
    return holder;
  }
  TIteratorHolder& End(TIteratorHolder& holder) const override { return Mutable().End(holder); }
  TIteratorHolder& End(TIteratorHolder& holder) override {
    holder.Reset(new TZtLinkListIter(this, items_.end()));
    return holder;
  }
  TIteratorHolder& ReverseBegin(TIteratorHolder& holder) const override {
    return Mutable().ReverseBegin(holder);
  }
  TIteratorHolder& ReverseBegin(TIteratorHolder& holder) override {
    holder.Reset(new TZtLinkListReverseIter(this, items_.rbegin()));
    return holder;
  }
  TIteratorHolder& ReverseEnd(TIteratorHolder& holder) const override {
    return Mutable().ReverseEnd(holder);
  }
  TIteratorHolder& ReverseEnd(TIteratorHolder& holder) override {
    holder.Reset(new TZtLinkListReverseIter(this, items_.rend()));
    return holder;
  }

  bool InsertBefore(const TIteratorData& position, const T& value) override {
    if (const auto* it = OwnForward(position)) {
      items_.insert(it->node_, value);
      return true;
    }
    if (const auto* it = OwnReverse(position)) {
      // Inserting before the kept node puts the value after the logical
      // element in storage order, which is before it walking backward.
      items_.insert(it->node_.base(), value);
      return true;
    }
    return false;
  }
  bool IsEmpty() const override { return items_.empty(); }
  bool PushBack(const T& value) override {
    items_.push_back(value);
    return true;
  }
  bool PushFront(const T& value) override {
    items_.push_front(value);
    return true;
  }
  // An empty list is left as it is rather than corrupting the links.
  bool PopBack() override {
    if (!items_.empty()) items_.pop_back();
    return true;
  }
  bool PopFront() override {
    if (!items_.empty()) items_.pop_front();
    return true;
  }
  bool Erase(const TIteratorData& position) override {
    if (const auto* it = OwnForward(position)) {
      if (it->node_ == items_.end()) return false;
      items_.erase(it->node_);
      return true;
    }
    if (const auto* it = OwnReverse(position)) {
      if (it->node_ == items_.rend()) return false;
      items_.erase(std::prev(it->node_.base()));
      return true;
    }
    return false;
  }
  bool Clear() override {
    items_.clear();
    return true;
  }
  // Stable. Element types without an order cannot be sorted.
  bool Sort() override {
    using Order = list_detail::TElementOrder<T>;
    if constexpr (Order::kAvailable) {
      items_.sort(Order());
      return true;
    } else {
      return false;
    }
  }
  std::size_t Size() const override { return items_.size(); }
  bool IsRandomAccess() const override { return false; }

 private:
  // Iterators from a const list still refer to it; element access through
  // them is the caller's promise to keep it const.
  TZtLinkList& Mutable() const { return const_cast<TZtLinkList&>(*this); }
  const TZtLinkListIter* OwnForward(const TIteratorData& position) const {
    const auto* it = dynamic_cast<const TZtLinkListIter*>(&position);
    return it != nullptr && it->list_ == this ? it : nullptr;
  }
  const TZtLinkListReverseIter* OwnReverse(const TIteratorData& position) const {
    const auto* it = dynamic_cast<const TZtLinkListReverseIter*>(&position);
    return it != nullptr && it->list_ == this ? it : nullptr;
  }

  Storage items_;
};

// A TZtList over a growable array. Front insertion, front removal and
// sorting are not supported and answer false.
template <class T>
class TZtVectorList : public TZtList<T> {
  using Base = TZtList<T>;

 public:
  using typename Base::TIteratorData;
  using typename Base::TIteratorHolder;

  // Iterators keep an element index, so growing the array does not move them.
  class TZtVectorListIter : public TIteratorData {
   public:
    TZtVectorListIter(TZtVectorList* list, std::size_t position) : list_(list), position_(position) {}
    TZtVectorListIter* Clone() const override { return new TZtVectorListIter(*this); }
    const T& Get() const override { return Checked(); }
    T& Get() override { return Checked(); }
    void Next() override { ++position_; }
    void Prev() override { --position_; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TZtVectorListIter*>(&other);
      return o != nullptr && o->list_ == list_ && o->position_ == position_;
    }

   private:
    friend class TZtVectorList;
    T& Checked() const {
      assert(position_ < list_->items_.size());
      return list_->items_[position_];
    }
    TZtVectorList* list_;
    std::size_t position_;
  };

  // Keeps the index after its logical position, like the linked list's
  // reverse iterator: ReverseBegin keeps Size(), ReverseEnd keeps 0.
  class TZtVectorListReverseIter : public TIteratorData {
   public:
    TZtVectorListReverseIter(TZtVectorList* list, std::size_t after) : list_(list), after_(after) {}
    TZtVectorListReverseIter* Clone() const override { return new TZtVectorListReverseIter(*this); }
    const T& Get() const override { return Checked(); }
    T& Get() override { return Checked(); }
    void Next() override { --after_; }
    void Prev() override { ++after_; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TZtVectorListReverseIter*>(&other);
      return o != nullptr && o->list_ == list_ && o->after_ == after_;
    }

   private:
    friend class TZtVectorList;
    T& Checked() const {
      assert(after_ > 0 && after_ <= list_->items_.size());
      return list_->items_[after_ - 1];
    }
    TZtVectorList* list_;
    std::size_t after_;
  };

  TIteratorHolder& Begin(TIteratorHolder& holder) const override { return Mutable().Begin(holder); }
  TIteratorHolder& Begin(TIteratorHolder& holder) override {
    holder.Reset(new TZtVectorListIter(this, 0));
    return holder;
  }
  TIteratorHolder& End(TIteratorHolder& holder) const override { return Mutable().End(holder); }
  TIteratorHolder& End(TIteratorHolder& holder) override {
    holder.Reset(new TZtVectorListIter(this, items_.size()));
    return holder;
  }
  TIteratorHolder& ReverseBegin(TIteratorHolder& holder) const override {
    return Mutable().ReverseBegin(holder);
  }
  TIteratorHolder& ReverseBegin(TIteratorHolder& holder) override {
    holder.Reset(new TZtVectorListReverseIter(this, items_.size()));
    return holder;
  }
  TIteratorHolder& ReverseEnd(TIteratorHolder& holder) const override {
    return Mutable().ReverseEnd(holder);
  }
  TIteratorHolder& ReverseEnd(TIteratorHolder& holder) override {
    holder.Reset(new TZtVectorListReverseIter(this, 0));
    return holder;
  }

  bool InsertBefore(const TIteratorData& position, const T& value) override {
    std::size_t index = 0;
    if (const auto* it = OwnForward(position)) {
      index = it->position_;
    } else if (const auto* rit = OwnReverse(position)) {
      index = rit->after_;  // before it walking backward: after it in storage
    } else {
      return false;
    }
    if (index > items_.size()) return false;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), value);
    return true;
  }
  bool IsEmpty() const override { return items_.empty(); }
  bool PushBack(const T& value) override {
    items_.push_back(value);
    return true;
  }
  bool PushFront(const T&) override { return false; }
  // Also true on an empty list, which stays empty.
  bool PopBack() override {
    if (!items_.empty()) items_.pop_back();
    return true;
  }
  bool PopFront() override { return false; }
  bool Erase(const TIteratorData& position) override {
    std::size_t index = 0;
    if (const auto* it = OwnForward(position)) {
      index = it->position_;
    } else if (const auto* rit = OwnReverse(position)) {
      if (rit->after_ == 0) return false;
      index = rit->after_ - 1;
    } else {
      return false;
    }
    if (index >= items_.size()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }
  bool Clear() override {
    items_.clear();
    return true;
  }
  bool Sort() override { return false; }
  std::size_t Size() const override { return items_.size(); }
  bool IsRandomAccess() const override { return true; }

  // The concrete iterator at the first element.
  virtual TOwnedObject<TZtVectorListIter>& Begin(TOwnedObject<TZtVectorListIter>& holder) {
    holder.Reset(new TZtVectorListIter(this, 0));
    return holder;
  }

 private:
  // See TZtLinkList::Mutable.
  TZtVectorList& Mutable() const { return const_cast<TZtVectorList&>(*this); }
  const TZtVectorListIter* OwnForward(const TIteratorData& position) const {
    const auto* it = dynamic_cast<const TZtVectorListIter*>(&position);
    return it != nullptr && it->list_ == this ? it : nullptr;
  }
  const TZtVectorListReverseIter* OwnReverse(const TIteratorData& position) const {
    const auto* it = dynamic_cast<const TZtVectorListReverseIter*>(&position);
    return it != nullptr && it->list_ == this ? it : nullptr;
  }

  std::vector<T> items_;
};

}  // namespace RE50
