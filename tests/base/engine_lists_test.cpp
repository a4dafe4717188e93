/*
 * Tests the two list implementations behind the TZtList interface, TZtLinkList and TZtVectorList.
 * The walks go through polymorphic iterators held in owned holders that Begin, End, ReverseBegin
 * and ReverseEnd fill in. Typed tests run every shared case on both kinds. Separate tests then
 * cover front operations and sorting on the linked list, what the vector list refuses, and how
 * AppendAll stops at the first refused push. Collect consumes the iterator it is given, so each
 * helper makes fresh holders.
 */
#include "core/base/engine_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace RE50 {
namespace {

// An owned iterator of any TZtList implementation. The list's Begin-style calls fill it, and
// copying it clones the iterator.
template <class T>
using Holder = typename TZtList<T>::TIteratorHolder;

// The elements from it up to end, in the iterators' direction.
template <class T>
std::vector<T> Collect(Holder<T>& it, const Holder<T>& end) {
  std::vector<T> out;
  // Advances it in place until it equals end. The elements are copied out through Get.
  for (; !it->Equals(*end); it->Next()) out.push_back(it->Get());
  return out;
}

template <class T>
std::vector<T> Forward(const TZtList<T>& list) {
  Holder<T> it, end;
  // Begin and End return the holder they fill, so the calls chain into Collect.
  return Collect<T>(list.Begin(it), list.End(end));
}

template <class T>
std::vector<T> Backward(const TZtList<T>& list) {
  Holder<T> it, end;
  return Collect<T>(list.ReverseBegin(it), list.ReverseEnd(end));
}

template <class List>
List Make(std::initializer_list<int> values) {
  List list;
  for (int v : values) list.PushBack(v);
  return list;
}

// ---------------------------------------------------------------- both kinds

template <class List>
class EngineListTest : public testing::Test {};
using ListKinds = testing::Types<TZtLinkList<int>, TZtVectorList<int>>;
// Every TYPED_TEST below runs once with TypeParam set to each list kind.
TYPED_TEST_SUITE(EngineListTest, ListKinds);

TYPED_TEST(EngineListTest, PushBackKeepsOrderAndFrontBackSeeTheEnds) {
  TypeParam list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(0u, list.Size());
  for (int v : {4, 5, 6}) EXPECT_TRUE(list.PushBack(v));
  EXPECT_FALSE(list.IsEmpty());
  EXPECT_EQ(3u, list.Size());
  EXPECT_EQ(4, list.Front());
  EXPECT_EQ(6, list.Back());
  // Front returns a reference, so the assignment changes the stored element.
  list.Front() = 40;  // by reference
  EXPECT_EQ((std::vector<int>{40, 5, 6}), Forward<int>(list));
}

TYPED_TEST(EngineListTest, ReverseIterationVisitsLastToFirst) {
  TypeParam empty;
  Holder<int> rbegin, rend, begin, end;
  // On an empty list, begin equals end in both directions.
  EXPECT_TRUE(empty.ReverseBegin(rbegin)->Equals(*empty.ReverseEnd(rend)));
  EXPECT_TRUE(empty.Begin(begin)->Equals(*empty.End(end)));

  TypeParam list = Make<TypeParam>({1, 2, 3});
  EXPECT_EQ((std::vector<int>{3, 2, 1}), Backward<int>(list));

  // Prev walks a reverse iterator forward again, from ReverseEnd to the front.
  list.ReverseEnd(rend);
  // Prev on a reverse iterator moves toward the back. From ReverseEnd it lands on 1 and then on 2.
  rend->Prev();
  EXPECT_EQ(1, rend->Get());
  rend->Prev();
  EXPECT_EQ(2, rend->Get());
}

TYPED_TEST(EngineListTest, IteratorsCopyThroughCloneAndCompareByPosition) {
  TypeParam list = Make<TypeParam>({1, 2, 3});
  Holder<int> it;
  list.Begin(it);
  it->Next();
  // The clone keeps its own position, so moving it leaves it on 2.
  Holder<int> copy = it;  // a clone at the same position
  EXPECT_TRUE(copy->Equals(*it));
  copy->Next();
  EXPECT_EQ(3, copy->Get());
  EXPECT_EQ(2, it->Get());
  EXPECT_FALSE(copy->Equals(*it));

  Holder<int> end;
  list.End(end);
  // One step back from End is 3, where the clone now stands.
  end->Prev();
  EXPECT_TRUE(end->Equals(*copy));

  // Same position, but another list or another direction: not equal.
  TypeParam other = Make<TypeParam>({1, 2, 3});
  Holder<int> otherBegin, begin, reverseLast;
  // Equals compares the list and the direction as well as the position. Two begins of equal lists
  // differ, and reverseLast and begin both sit on 1 yet differ.
  EXPECT_FALSE(other.Begin(otherBegin)->Equals(*list.Begin(begin)));
  list.ReverseEnd(reverseLast);
  reverseLast->Prev();
  EXPECT_EQ(1, reverseLast->Get());
  EXPECT_FALSE(reverseLast->Equals(*begin));
}

TYPED_TEST(EngineListTest, InsertBeforeInTheIteratorsDirection) {
  TypeParam list = Make<TypeParam>({1, 2, 3});
  Holder<int> it;
  list.Begin(it);
  it->Next();
  // The iterator is on 2, so 10 goes between 1 and 2.
  EXPECT_TRUE(list.InsertBefore(*it, 10));
  EXPECT_EQ((std::vector<int>{1, 10, 2, 3}), Forward<int>(list));

  Holder<int> end;
  // Inserting before End appends.
  EXPECT_TRUE(list.InsertBefore(*list.End(end), 20));
  EXPECT_EQ((std::vector<int>{1, 10, 2, 3, 20}), Forward<int>(list));

  // Walking backward, "before 3" is the place after 3 in storage.
  Holder<int> rit;
  list.ReverseBegin(rit);
  rit->Next();
  ASSERT_EQ(3, rit->Get());
  // The reverse walk is 20, 3, 2, 10, 1, and rit is on 3. Putting 30 before it in that walk gives
  // 20, 30, 3, which is forward {1, 10, 2, 3, 30, 20}.
  EXPECT_TRUE(list.InsertBefore(*rit, 30));
  EXPECT_EQ((std::vector<int>{20, 30, 3, 2, 10, 1}), Backward<int>(list));

  Holder<int> rend;
  // Before ReverseEnd means after the last element of the reverse walk, which is the front in
  // storage.
  EXPECT_TRUE(list.InsertBefore(*list.ReverseEnd(rend), 0));
  EXPECT_EQ((std::vector<int>{0, 1, 10, 2, 3, 30, 20}), Forward<int>(list));
}

TYPED_TEST(EngineListTest, EraseRemovesTheElementAtTheIterator) {
  TypeParam list = Make<TypeParam>({1, 2, 3, 4});
  Holder<int> it;
  list.Begin(it);
  it->Next();
  // Removes 2. The reverse begin below is 4, which leaves {1, 3}.
  EXPECT_TRUE(list.Erase(*it));
  EXPECT_EQ((std::vector<int>{1, 3, 4}), Forward<int>(list));

  Holder<int> rit;
  list.ReverseBegin(rit);
  EXPECT_TRUE(list.Erase(*rit));
  EXPECT_EQ((std::vector<int>{1, 3}), Forward<int>(list));

  // End positions hold no element.
  Holder<int> end, rend;
  // Erase reports false for end positions and leaves the list unchanged.
  EXPECT_FALSE(list.Erase(*list.End(end)));
  EXPECT_FALSE(list.Erase(*list.ReverseEnd(rend)));
  EXPECT_EQ((std::vector<int>{1, 3}), Forward<int>(list));
}

TYPED_TEST(EngineListTest, IteratorsOfAnotherListAreRefused) {
  TypeParam list = Make<TypeParam>({1, 2});
  TypeParam other = Make<TypeParam>({7, 8});
  Holder<int> foreign;
  other.Begin(foreign);
  // An iterator from another list is refused with false, and neither list changes.
  EXPECT_FALSE(list.InsertBefore(*foreign, 5));
  EXPECT_FALSE(list.Erase(*foreign));

  // Nor does an iterator of the other implementation fit.
  TZtLinkList<int> linked = Make<TZtLinkList<int>>({1});
  TZtVectorList<int> vector = Make<TZtVectorList<int>>({1});
  Holder<int> linkedBegin, vectorBegin;
  // Each implementation also refuses the other's iterator type.
  EXPECT_FALSE(vector.Erase(*linked.Begin(linkedBegin)));
  EXPECT_FALSE(linked.Erase(*vector.Begin(vectorBegin)));

  EXPECT_EQ((std::vector<int>{1, 2}), Forward<int>(list));
  EXPECT_EQ((std::vector<int>{7, 8}), Forward<int>(other));
}

TYPED_TEST(EngineListTest, PopBackAndClear) {
  TypeParam list = Make<TypeParam>({1, 2, 3});
  EXPECT_TRUE(list.PopBack());
  EXPECT_EQ((std::vector<int>{1, 2}), Forward<int>(list));
  EXPECT_TRUE(list.Clear());
  EXPECT_TRUE(list.IsEmpty());
  // An empty list stays empty and unharmed.
  EXPECT_TRUE(list.PopBack());
  EXPECT_TRUE(list.IsEmpty());
  // The list still works after popping while empty.
  EXPECT_TRUE(list.PushBack(9));
  EXPECT_EQ((std::vector<int>{9}), Forward<int>(list));
}

TYPED_TEST(EngineListTest, AppendAllCopiesInOrderButNotIntoItself) {
  TZtLinkList<int> linked = Make<TZtLinkList<int>>({1, 2, 3});
  TypeParam list = Make<TypeParam>({0});
  // The source may be the other implementation. Its elements are appended after the existing 0.
  EXPECT_TRUE(list.AppendAll(linked));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Forward<int>(list));

  TZtVectorList<int> vector = Make<TZtVectorList<int>>({4, 5});
  EXPECT_TRUE(list.AppendAll(vector));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), Forward<int>(list));

  // Appending a list to itself is refused, so the size stays 6.
  EXPECT_FALSE(list.AppendAll(list));
  EXPECT_EQ(6u, list.Size());
}

TYPED_TEST(EngineListTest, ConstListsIterate) {
  // Begin, End and the reverse calls work on a const list.
  const TypeParam list = Make<TypeParam>({1, 2, 3});
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Forward<int>(list));
  EXPECT_EQ((std::vector<int>{3, 2, 1}), Backward<int>(list));
}

TYPED_TEST(EngineListTest, RemovingASharedPointerReleasesTheListsReference) {
  using SharedList = std::conditional_t<std::is_same_v<TypeParam, TZtLinkList<int>>,
                                        TZtLinkList<std::shared_ptr<int>>,
                                        TZtVectorList<std::shared_ptr<int>>>;
  auto object = std::make_shared<int>(1);
  {
    SharedList list;
    list.PushBack(object);
    list.PushBack(object);
    list.PushBack(object);
    // The count is four: object itself plus three list copies. Each Erase, PopBack or Clear then
    // drops the list's copies: 3, 2, then 1 after Clear, and 2 after the next push.
    EXPECT_EQ(4, object.use_count());
    Holder<std::shared_ptr<int>> it;
    EXPECT_TRUE(list.Erase(*list.Begin(it)));
    EXPECT_EQ(3, object.use_count());
    EXPECT_TRUE(list.PopBack());
    EXPECT_EQ(2, object.use_count());
    list.PushBack(object);
    EXPECT_TRUE(list.Clear());
    EXPECT_EQ(1, object.use_count());
    list.PushBack(object);
    EXPECT_EQ(2, object.use_count());
  }
  EXPECT_EQ(1, object.use_count());  // the list's destruction lets go too
}

// ---------------------------------------------------------------- TZtLinkList

TEST(LinkListTest, FrontOperations) {
  TZtLinkList<int> list = Make<TZtLinkList<int>>({1, 2});
  EXPECT_TRUE(list.PushFront(0));
  EXPECT_EQ(0, list.Front());
  EXPECT_TRUE(list.PopFront());
  EXPECT_TRUE(list.PopFront());
  EXPECT_EQ((std::vector<int>{2}), Forward<int>(list));
  // The linked list reports that it has no random access.
  EXPECT_FALSE(list.IsRandomAccess());

  // Removing from the front of an empty list leaves it empty.
  EXPECT_TRUE(list.PopFront());
  // The first pop empties the list, which held only 2. The second pop on the empty list still
  // returns true.
  EXPECT_TRUE(list.PopFront());
  EXPECT_TRUE(list.IsEmpty());
}

// Only key takes part in ordering. tag records each element's original position, so stability can
// be checked.
struct Keyed {
  int key;
  int tag;
  bool operator<(const Keyed& other) const { return key < other.key; }
};

TEST(LinkListTest, SortIsStable) {
  TZtLinkList<Keyed> list;
  for (Keyed k : {Keyed{2, 0}, Keyed{1, 1}, Keyed{2, 2}, Keyed{0, 3}, Keyed{1, 4}, Keyed{2, 5}}) {
    list.PushBack(k);
  }
  EXPECT_TRUE(list.Sort());
  std::vector<std::pair<int, int>> order;
  for (const Keyed& k : Forward<Keyed>(list)) order.emplace_back(k.key, k.tag);
  // Equal keys keep their insertion order: key 1 keeps tags 1, 4 and key 2 keeps tags 0, 2, 5.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 3}, {1, 1}, {1, 4}, {2, 0}, {2, 2}, {2, 5}}), order);
}

TEST(LinkListTest, SortOrdersPointersByAddress) {
  // Array elements lie at increasing addresses, so sorting by address gives index order.
  int block[3] = {};
  TZtLinkList<int*> list;
  for (int* p : {&block[2], &block[0], &block[1]}) list.PushBack(p);
  EXPECT_TRUE(list.Sort());
  EXPECT_EQ((std::vector<int*>{&block[0], &block[1], &block[2]}), Forward<int*>(list));
}

TEST(LinkListTest, SortOrdersSharedPointersByOwner) {
  // Aliasing pointers into one owner sort by the owner, not by the address
  // they point at.
  struct Pair {
    int first = 0;
    int second = 0;
  };
  auto a = std::make_shared<Pair>();
  auto b = std::make_shared<Pair>();
  // Aliasing constructors: a2 and a1 point into a's object and share a's ownership, and b1 shares
  // b's.
  const std::shared_ptr<int> a2(a, &a->second), b1(b, &b->first), a1(a, &a->first);
  TZtLinkList<std::shared_ptr<int>> list;
  for (const auto& p : {a2, b1, a1}) list.PushBack(p);
  EXPECT_TRUE(list.Sort());
  const std::vector<std::shared_ptr<int>> sorted = Forward<std::shared_ptr<int>>(list);
  ASSERT_EQ(3u, sorted.size());
  // The two pointers of one owner are adjacent, in their original order.
  const bool aFirst = a.owner_before(b);
  const std::vector<std::shared_ptr<int>> expected =
      aFirst ? std::vector<std::shared_ptr<int>>{a2, a1, b1}
             : std::vector<std::shared_ptr<int>>{b1, a2, a1};
  EXPECT_EQ(expected, sorted);
}

TEST(LinkListTest, ElementsWithoutAnOrderCannotBeSorted) {
  struct Unordered {
    int value;
  };
  TZtLinkList<Unordered> list;
  list.PushBack(Unordered{2});
  list.PushBack(Unordered{1});
  // Sort returns false for a type without operator<, and the list is left as it was with 2 still
  // in front.
  EXPECT_FALSE(list.Sort());
  EXPECT_EQ(2, list.Front().value);
}

// ---------------------------------------------------------------- TZtVectorList

TEST(VectorListTest, FrontOperationsAndSortAreRefused) {
  TZtVectorList<int> list = Make<TZtVectorList<int>>({3, 1, 2});
  // The vector list answers false to front operations and to Sort, and its contents stay
  // untouched.
  EXPECT_FALSE(list.PushFront(0));
  EXPECT_FALSE(list.PopFront());
  EXPECT_FALSE(list.Sort());
  EXPECT_EQ((std::vector<int>{3, 1, 2}), Forward<int>(list));
  EXPECT_TRUE(list.IsRandomAccess());
}

TEST(VectorListTest, IteratorsKeepTheirPositionWhileTheArrayGrows) {
  TZtVectorList<int> list = Make<TZtVectorList<int>>({1, 2});
  Holder<int> it;
  list.Begin(it);
  it->Next();
  for (int i = 0; i < 100; ++i) list.PushBack(i);
  // The array has grown from 2 to 102 elements, and the iterator still reads the second element.
  EXPECT_EQ(2, it->Get());
}

TEST(VectorListTest, TypedBeginGivesTheConcreteIterator) {
  TZtVectorList<int> list = Make<TZtVectorList<int>>({5, 6});
  // Begin also fills a holder of the concrete vector iterator type.
  TOwnedObject<TZtVectorList<int>::TZtVectorListIter> it;
  list.Begin(it);
  EXPECT_EQ(5, it->Get());
  // The copy is independent, so advancing it leaves it on 6 while it stays on 5.
  TOwnedObject<TZtVectorList<int>::TZtVectorListIter> copy = it;
  copy->Next();
  EXPECT_EQ(6, copy->Get());
  EXPECT_EQ(5, it->Get());
}

// A list that takes a fixed number of elements and then refuses, counting
// every push it is asked for.
class LimitedList : public TZtVectorList<int> {
 public:
  explicit LimitedList(int capacity) : capacity_(capacity) {}
  // PushBack is virtual, so AppendAll's pushes come through here. Every call is counted, including
  // refused ones.
  bool PushBack(const int& value) override {
    ++pushes;
    // Once Size reaches the capacity, every further push returns false.
    if (static_cast<int>(Size()) >= capacity_) return false;
    return TZtVectorList<int>::PushBack(value);
  }
  int pushes = 0;

 private:
  int capacity_;
};

TEST(AppendAllTest, StopsAtTheFirstRefusedPush) {
  const TZtLinkList<int> source = Make<TZtLinkList<int>>({1, 2, 3, 4, 5});
  LimitedList target(2);
  EXPECT_FALSE(target.AppendAll(source));
  // 1 and 2 fit, and 3 is refused. AppendAll then stops, returns false, and never tries 4 or 5.
  EXPECT_EQ(3, target.pushes);  // two taken, the third refused, none after
  EXPECT_EQ((std::vector<int>{1, 2}), Forward<int>(target));

  LimitedList roomy(10);
  EXPECT_TRUE(roomy.AppendAll(source));
  EXPECT_EQ(5, roomy.pushes);

  LimitedList empty(0);
  // An empty source succeeds without a single push, even at capacity 0.
  EXPECT_TRUE(empty.AppendAll(TZtLinkList<int>()));
  EXPECT_EQ(0, empty.pushes);
}

}  // namespace
}  // namespace RE50
