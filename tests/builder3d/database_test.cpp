// The record list: adding, inserting, deleting, moving and the backup copy
// that an editor's Cancel restores.
#include <gtest/gtest.h>

#include "builder3d/database.hpp"

namespace tyx::builder3d {
namespace {

struct Item {
  int value = 0;
};

// Adds the values in order, which leaves the position on the last record. The default capacity of
// 10 leaves room for 9 records.
database<Item> list_of(std::initializer_list<int> values, int capacity = 10) {
  database<Item> list(capacity);
  for (int v : values) list.add(Item{v});
  return list;
}

std::vector<int> values_of(const database<Item>& list) {
  std::vector<int> values;
  for (int k = 0; k < list.number(); ++k) values.push_back(list[k].value);
  return values;
}

// A list of capacity 1000 takes 999 records. Further calls of add and insert return 0 and leave
// the count and the last record as they were.
TEST(RecordList, HoldsAtMostOneRecordLessThanItsCapacity) {
  database<Item> list(1000);
  for (int k = 0; k < 999; ++k) ASSERT_EQ(list.add(Item{k}), 1);
  EXPECT_EQ(list.add(Item{999}), 0);
  EXPECT_EQ(list.insert(Item{999}), 0);
  EXPECT_EQ(list.number(), 999);
  EXPECT_EQ(list[998].value, 998);
}

TEST(RecordList, AddAndInsertOnAnEmptyListUseSlotZero) {
  database<Item> added(10);
  EXPECT_EQ(added.add(Item{7}), 1);
  EXPECT_EQ(added.position(), 0);
  database<Item> inserted(10);
  EXPECT_EQ(inserted.insert(Item{7}), 1);
  EXPECT_EQ(inserted.position(), 0);
  EXPECT_EQ(values_of(inserted), std::vector<int>{7});
}

// Insert returns the new count, here 4, and the position stays at 0, now on the new record.
TEST(RecordList, InsertPutsTheRecordAtThePosition) {
  auto list = list_of({0, 1, 2});
  list.beginning();
  EXPECT_EQ(list.insert(Item{9}), 4);
  EXPECT_EQ(list.position(), 0);
  EXPECT_EQ(values_of(list), (std::vector<int>{9, 0, 1, 2}));
}

// Deleting the last record moves the position back from 3 to 2. Deleting in the middle leaves it
// at 1, where the following record now lies.
TEST(RecordList, DeleteMovesTheLaterRecordsDown) {
  auto last = list_of({0, 1, 2, 3});
  last.go_to(3);
  EXPECT_EQ(last.del(), 3);
  EXPECT_EQ(last.position(), 2);
  auto second = list_of({0, 1, 2, 3});
  second.go_to(1);
  EXPECT_EQ(second.del(), 3);
  EXPECT_EQ(second.position(), 1);
  EXPECT_EQ(values_of(second), (std::vector<int>{0, 2, 3}));
  for (auto list : {list_of({5}), list_of({})}) {
    EXPECT_EQ(list.del(), 0);
    EXPECT_EQ(list.position(), 0);
  }
}

// Moves past either end stop at the end, so `go_to(7)` on five records gives 4. On an empty list
// `go_to` gives 0 but `next` gives -1.
TEST(RecordList, MovesStayInsideTheList) {
  auto list = list_of({0, 1, 2, 3, 4});
  list.go_to(4);
  EXPECT_EQ(list.next(), 4);
  list.beginning();
  EXPECT_EQ(list.previous(), 0);
  EXPECT_EQ(list.go_to(7), 4);
  EXPECT_EQ(list.go_to(-3), 0);
  auto empty = list_of({});
  EXPECT_EQ(empty.go_to(2), 0);
  EXPECT_EQ(empty.next(), -1);
}

TEST(RecordList, CurrentAndUpdateCopyWholeRecords) {
  auto list = list_of({1, 2});
  list.go_to(1);
  Item shown;
  list.current(shown);
  EXPECT_EQ(shown.value, 2);
  shown.value = 20;
  EXPECT_EQ(list[1].value, 2);
  list.update_database(shown);
  EXPECT_EQ(list[1].value, 20);
}

// After the restore the position is still 3 although two records remain, so it can lie beyond the
// end and callers must not index with it unchecked.
TEST(RecordList, CancelRestoresTheBackupAndKeepsThePosition) {
  auto list = list_of({1, 2});
  list.backup();
  list.add(Item{3});
  list.add(Item{4});
  EXPECT_EQ(list.cancel(), 2);
  EXPECT_EQ(values_of(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(list.position(), 3);
  // An insert from that position lands at the end, never behind a gap.
  list.insert(Item{5});
  EXPECT_EQ(values_of(list), (std::vector<int>{1, 2, 5}));
}

// The value returned by clear is the capacity, 10, not the number of records removed.
TEST(RecordList, ClearKeepsTheBackup) {
  auto list = list_of({1, 2});
  list.backup();
  EXPECT_EQ(list.clear(), 10);
  EXPECT_EQ(list.number(), 0);
  list.cancel();
  EXPECT_EQ(values_of(list), (std::vector<int>{1, 2}));
}

// With capacity 0 adding fails until `alloc` has succeeded. A negative size returns 0 and sets the
// failure flag.
TEST(RecordList, ListWithoutArraysReceivesThemFromAlloc) {
  database<Item> list(0);
  EXPECT_EQ(list.capacity(), 0);
  EXPECT_EQ(list.add(Item{1}), 0);
  EXPECT_EQ(list.alloc(3000), 1);
  EXPECT_EQ(list.add(Item{1}), 1);
  database<Item> failed(0);
  EXPECT_EQ(failed.alloc(-5), 0);
  EXPECT_TRUE(failed.allocation_failed());
}

}  // namespace
}  // namespace tyx::builder3d
