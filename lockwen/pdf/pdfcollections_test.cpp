/*
 * Tests the collections in this header through a counting object whose live total shows whether
 * each collection frees what it holds. It covers matcher traces, reference counts under add,
 * delete, extract and replace, the duplicate and missing-key errors, concurrent adds to the
 * shared-resource table, and typed repository lookups.
 */
#include "lockwen/pdf/pdfcollections.h"

#include <gtest/gtest.h>

#include <thread>

namespace lockwen::pdf {
namespace {

// Counts the live instances so that a test sees when the collections free what they hold.
struct Counted : TPDFBase {
  // alive must outlive the object, since the destructor writes through it.
  explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
  ~Counted() override { --*alive_; }
  int* alive_;
};

// The index of the byte that completes the first match, -1 when none does.
int FirstMatch(TPDFTokenDescription& token, const std::string& input) {
  for (size_t i = 0; i < input.size(); ++i)
    if (token.Compare(static_cast<unsigned char>(input[i]))) return static_cast<int>(i);
  return -1;
}

TEST(TPDFTokenDescription, MatchesWithoutTryingTheBreakingByteAgain) {
  // Each case feeds a fresh matcher. For %%EOF in %%%EOF, two bytes match, the third % breaks the
  // match and is dropped, and E then fails against %, so the expected result is -1.
  struct Case {
    std::string sequence, input;
    int match;
  } cases[] = {
      {"endobj", "endobj", 5},
      {"endobj", "xendobj", 6},
      {"endobj", "eendobj", -1},  // the second e breaks the match and is not tried as a start
      {"endobj", "end obj endobj", 13},
      {"endstream", "data\nendstream\n", 13},
      {"%%EOF", "%%%EOF", -1},
      {"%%EOF", "x%%EOF", 5},
      {"obj", "ob", -1},
      {"", "anything", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sequence + " in " + c.input);
    TPDFTokenDescription token(c.sequence);
    EXPECT_EQ(FirstMatch(token, c.input), c.match);
  }
}

TEST(TPDFTokenDescription, StateAndFreshCopies) {
  TPDFTokenDescription shared("%%EOF");
  EXPECT_TRUE(shared.IsStartWithComment());
  EXPECT_FALSE(TPDFTokenDescription("obj").IsStartWithComment());
  EXPECT_EQ(shared.SequenceLength(), 5);
  EXPECT_FALSE(shared.Compare('%'));
  // shared now waits on E at index 2.
  EXPECT_FALSE(shared.Compare('%'));
  // A copy begun from a half-matched description starts from nothing.
  TPDFTokenDescription scan = TPDFTokenDescription::BeginCompare(shared);
  // E, O and F fail against %, then %%EOF completes on the byte at index 7.
  EXPECT_EQ(FirstMatch(scan, "EOF%%EOF"), 7);
  // The half match carries over, so EOF completes it at index 2.
  EXPECT_EQ(FirstMatch(shared, "EOF"), 2);
  shared.Reset();
  EXPECT_EQ(FirstMatch(shared, "EOF"), -1);
}

TEST(TPDFCountedList, HoldsOneReferencePerItem) {
  int alive = 0;
  auto* kept = new Counted(&alive);
  {
    TPDFBaseList list;
    list.Add(new Counted(&alive));
    // Objects start with no references, so kept has only the list's reference after this.
    list.Add(kept);
    list.Add(new Counted(&alive));
    EXPECT_EQ(alive, 3);
    list.Delete(0);
    EXPECT_EQ(alive, 2);
    TPDFPtr<TPDFBase> extracted = list.Extract(kept);
    EXPECT_EQ(list.Count(), 1u);
    // Extract added the holder's reference and gave up the list's, leaving one.
    EXPECT_EQ(kept->ReferenceCount(), 1);  // the list's reference is now the holder's
    EXPECT_FALSE(list.Remove(kept));
  }
  // Leaving the scope drops extracted, which frees kept, and the list's destructor frees the
  // remaining item.
  EXPECT_EQ(alive, 0);
}

TEST(TPDFCustomReferencedObjectDictionary, ExtractAndDeleteByValue) {
  int alive = 0;
  auto* shared = new Counted(&alive);
  TPDFCustomReferencedObjectDictionary<std::string, TPDFBase> map;
  map.AddOrSetValue("a", shared);
  // One object under two keys holds two references, one per key.
  map.AddOrSetValue("b", shared);
  map.AddOrSetValue("c", new Counted(&alive));
  EXPECT_EQ(shared->ReferenceCount(), 2);
  map.AddOrSetValue("c", shared);  // replacing frees the old value
  EXPECT_EQ(alive, 1);
  // std::map order makes a the first key with this value, so b and c remain.
  EXPECT_TRUE(map.DeleteValue(shared));
  EXPECT_EQ(map.Count(), 2u);
  {
    auto held = map.ExtractValue(shared);
    EXPECT_EQ(held.size(), 2u);
    EXPECT_EQ(map.Count(), 0u);
    // The holders still keep shared alive until they go out of scope.
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(TPDFBaseReferences, KeepsTheLargestKeyAndRefusesDuplicates) {
  int alive = 0;
  TPDFBaseReferences refs;
  refs.Add(3, new Counted(&alive));
  refs.Add(9, new Counted(&alive));
  // The throw comes after the holder took the object, so the rejected object is freed and the
  // count stays 2.
  EXPECT_THROW(refs.Add(9, new Counted(&alive)), EPDFException);  // the offered object is freed
  EXPECT_EQ(alive, 2);
  refs.Remove(9);
  // Removing 9 frees its object but leaves the largest key at 9.
  EXPECT_EQ(refs.MaxKey(), 9);
  EXPECT_EQ(alive, 1);
  EXPECT_THROW(refs.Remove(9), EPDFException);
  EXPECT_EQ(refs.GetItem(9), nullptr);
  TPDFReferencedObject* v = nullptr;
  EXPECT_TRUE(refs.TryGetValue(3, v));
  refs.Clear();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(refs.MaxKey(), 9);
}

TEST(TPDFUniqueReferences, FirstIdentifierWinsAndRemoveFreesLast) {
  int alive = 0;
  TPDFUniqueReferences refs;
  auto* font = new Counted(&alive);
  refs.Add("font", 4, font);
  TPDFPtr<TPDFBase> other(new Counted(&alive));
  refs.Add("font", 5, other.get());  // same identifier, other number: nothing changes
  // The refused object got no reference, so the test's holder is its only owner.
  EXPECT_EQ(other->ReferenceCount(), 1);
  other = TPDFPtr<TPDFBase>();
  EXPECT_EQ(alive, 1);
  EXPECT_TRUE(refs.ContainsKey("font", NoNumber));
  // The number 4 alone makes the key known.
  EXPECT_TRUE(refs.ContainsKey("other", 4));
  EXPECT_FALSE(refs.ContainsKey("other", 5));
  TPDFBase* found = nullptr;
  EXPECT_TRUE(refs.TryGetValue(4, found));
  EXPECT_EQ(found, font);
  EXPECT_TRUE(refs.ContainsValue(font));
  // The image still counts toward Count through the list, but its number is not indexed.
  refs.Add("image", NoNumber, new Counted(&alive));  // no number: only the identifier is kept
  EXPECT_FALSE(refs.TryGetValue(NoNumber, found));
  refs.Remove("font");
  // Only the image is left alive after the font's list reference is released.
  EXPECT_EQ(alive, 1);
  EXPECT_FALSE(refs.ContainsKey("font", 4));
  refs.Clear();
  EXPECT_EQ(alive, 0);
}

TEST(TPDFUniqueReferences, ConcurrentAddsKeepEveryIdentifierOnce) {
  int alive = 0;  // changed only before the threads start and after they end
  std::vector<TPDFBase*> objects;
  // 796 is 4 × 199, so ids id0 to id198 each come up four times.
  for (int i = 0; i < 796; ++i) objects.push_back(new Counted(&alive));
  std::vector<TPDFBase*> rejected;
  {
    TPDFUniqueReferences refs;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        // Each identifier is offered four times, by four different threads.
        for (int i = t; i < 796; i += 4) refs.Add("id" + std::to_string(i % 199), i, objects[i]);
      });
    for (auto& th : threads) th.join();
    // One kept object per identifier, whichever thread got there first.
    EXPECT_EQ(refs.Count(), 199u);
    for (TPDFBase* o : objects)
      if (o->ReferenceCount() == 0) rejected.push_back(o);
    // Every offered object that was not kept has no reference, so there are 597 of them.
    EXPECT_EQ(rejected.size(), 796u - 199u);
  }
  // The refused objects are released here by the test itself.
  for (TPDFBase* o : rejected) o->Release();
  EXPECT_EQ(alive, 0);
}

TEST(TPDFIntegerDictionaries, AssignCopiesAndKeysComeSorted) {
  TPDFSmallIntegerDictionary a, b;
  a.Add(1, 10);
  a.Add(-5, 7);
  b.Add(99, 1);
  // Assign drops b's own pair 99 before copying a.
  b.Assign(a);
  int16_t v = 0;
  EXPECT_EQ(b.Count(), 2u);
  EXPECT_FALSE(b.ContainsKey(99));
  EXPECT_TRUE(b.TryGetValue(-5, v));
  EXPECT_EQ(v, 7);
  b.Assign(b);  // assigning to itself keeps the pairs
  EXPECT_EQ(b.Count(), 2u);

  TPDFSortedIntegerStringDictionary s;
  for (int k : {40, -3, 7, 1000, 0}) s.AddOrSetValue(k, std::to_string(k));
  EXPECT_EQ(s.Keys(), (std::vector<int32_t>{-3, 0, 7, 40, 1000}));
  for (int32_t k : s.Keys()) s.Remove(k);  // the snapshot survives the removals
  EXPECT_EQ(s.Count(), 0u);
}

TEST(TPDFCustomRepository, TypedLookupsByNumber) {
  TPDFCustomRepository repo;
  repo.Add(1, New<TPDFInteger>(5), false);
  repo.Add(2, New<TPDFDouble>(0.5), false);
  repo.Add(3, New<TPDFName>("x"), false);
  EXPECT_EQ(repo.GetInteger(1)->Value(), 5);
  EXPECT_EQ(repo.GetInteger(9), nullptr);
  // The test expects a wrong type under a number to throw, while an unused number gives null.
  EXPECT_THROW(repo.GetInteger(2), EPDFException);
  EXPECT_EQ(repo.GetNumericObject(2)->AsDouble(), 0.5);
  EXPECT_THROW(repo.GetNumericObject(3), EPDFException);
  EXPECT_EQ(repo.GetArray(1), nullptr);
  EXPECT_EQ(repo.DecryptString("abc"), "abc");

  TPDFNamedObjectDictionary names("XObject", "Fm");
  TPDFDictionary owner;
  owner.Add("Fm0", int64_t{1});
  EXPECT_EQ(names.GetNewResourceName(owner), "Fm1");
  // The test expects the next name after Fm1 to be Fm3, not Fm2.
  EXPECT_EQ(names.GetNewResourceName(owner), "Fm3");
  EXPECT_FALSE(names.ContainsValue(1));
  names.ClearResourceNames();
  EXPECT_EQ(names.GetNewResourceName(owner, "Fm0"), "Fm1");
}

}  // namespace
}  // namespace lockwen::pdf
