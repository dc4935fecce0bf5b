// Many files hashed side by side, handed over in list order.
#include "fileops/hashing.h"

#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// One call of the handler, kept as copies so that it can be examined after hash_files has returned
// or thrown.
struct Delivery {
  fs::path file;
  std::string hash;
};

// Files of different sizes (chunk boundaries, empty, several chunks), so
// that the workers finish out of order.
std::vector<fs::path> write_files(const TempDir& dir, int count) {
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i) {
    // File 1 gets 7919 + 8192 = 16111 bytes, file 9 gets 71271 % 70000 = 1271, and files 0 and 5
    // are empty.
    const std::size_t size = static_cast<std::size_t>((i * 7919) % 70000) + (i % 3 == 0 ? 0 : 8192);
    std::string bytes(i == 5 ? 0 : size, '\0');
    // The index shifts the pattern, so non-empty files already differ in their first byte and a
    // hash delivered with the wrong file shows up.
    for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>((b * 13 + i) % 251);
    // The numbers are not padded, so IMG_10 sorts before IMG_2 and delivery sorted by name would
    // not pass for list order.
    files.push_back(dir / ("IMG_" + std::to_string(i) + ".dcm"));
    testsupport::write_bytes(files.back(), bytes);
  }
  return files;
}

// The handler appends without a lock, so it relies on hash_files making its calls one at a time,
// whatever the thread count.
std::vector<Delivery> hash_all(const std::vector<fs::path>& files, unsigned threads) {
  std::vector<Delivery> got;
  fileops::hash_files(
      files, [&](const fs::path& file, const std::string& hash) { got.push_back({file, hash}); },
      threads);
  return got;
}

// The parameter is the number of threads handed to hash_files.
class HashFiles : public ::testing::TestWithParam<unsigned> {};

TEST_P(HashFiles, EveryFileInListOrderWithItsOwnHash) {
  TempDir dir;
  const std::vector<fs::path> files = write_files(dir, 40);
  const std::vector<Delivery> got = hash_all(files, GetParam());
  // Must stop the test on a mismatch, because the loop below indexes both lists with the same
  // counter.
  ASSERT_EQ(got.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(got[i].file, files[i]);
    EXPECT_EQ(got[i].hash, fileops::get_file_hash(files[i])) << files[i];
  }
  EXPECT_TRUE(hash_all({}, GetParam()).empty());
}

TEST_P(HashFiles, FirstFailingFileInListOrderEndsTheCallWithItsError) {
  // A folder named like a file and a vanished file; whichever comes first in
  // the list decides, and nothing after it is handed over.
  struct Case {
    const char* name;
    int first_bad;
    int second_bad;
  };
  // Entry 17 is the one turned into a folder; other bad entries are deleted. With {3, 17} exactly
  // 3 files are delivered before the error, with {0, 1} none, and with {39, -1} all but the last.
  for (const Case& c : {Case{"missing first", 3, 17}, Case{"folder first", 17, 29},
                        Case{"first entry", 0, 1}, Case{"last entry", 39, -1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<fs::path> files = write_files(dir, 40);
    const auto make_bad = [&](int index, bool as_folder) {
      fs::remove(files[static_cast<std::size_t>(index)]);
      if (as_folder) fs::create_directory(files[static_cast<std::size_t>(index)]);
    };
    make_bad(c.first_bad, c.first_bad == 17);
    // -1 means there is no second bad entry; cast to size_t it would index far outside the list.
    if (c.second_bad >= 0) make_bad(c.second_bad, c.second_bad == 17);

    std::vector<Delivery> got;
    try {
      fileops::hash_files(
          files, [&](const fs::path& file, const std::string& hash) { got.push_back({file, hash}); },
          GetParam());
      FAIL() << "no error";
    } catch (const fs::filesystem_error& error) {
      EXPECT_EQ(error.path1(), files[static_cast<std::size_t>(c.first_bad)]);
      // The same error as hashing that file on its own gives.
      try {
        fileops::get_file_hash(files[static_cast<std::size_t>(c.first_bad)]);
      } catch (const fs::filesystem_error& alone) {
        EXPECT_EQ(error.code(), alone.code());
        EXPECT_STREQ(error.what(), alone.what());
      }
    }
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.first_bad));
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].file, files[i]);
  }
}

TEST_P(HashFiles, ErrorOfTheHandlerEndsTheCallThere) {
  TempDir dir;
  const std::vector<fs::path> files = write_files(dir, 30);
  std::size_t calls = 0;
  EXPECT_THROW(fileops::hash_files(
                   files,
                   [&](const fs::path&, const std::string&) {
                     if (++calls == 4) throw std::runtime_error("stop");
                   },
                   GetParam()),
               std::runtime_error);
  // Other workers may have hashed further files by then, but none of those results may reach the
  // handler after it has thrown.
  EXPECT_EQ(calls, 4u);
}

TEST_P(HashFiles, HandlerMayDeleteItsFileAndARepeatedPathIsReadAgain) {
  // As in a plain loop: the second entry of IMG_1 is read after the handler
  // deleted it at its first entry, and fails there.
  TempDir dir;
  const std::vector<fs::path> written = write_files(dir, 12);
  std::vector<fs::path> files(written.begin(), written.end());
  // The list becomes files 0 to 7, file 1 again, then 8 to 11. The handler has deleted file 1 by
  // the time index 8 is due, so a hash remembered or read ahead must not be delivered for it.
  files.insert(files.begin() + 8, written[1]);
  std::vector<fs::path> handed;
  try {
    fileops::hash_files(
        files,
        [&](const fs::path& file, const std::string&) {
          handed.push_back(file);
          fs::remove(file);
        },
        GetParam());
    FAIL() << "no error";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(error.path1(), written[1]);
  }
  EXPECT_EQ(handed, std::vector<fs::path>(files.begin(), files.begin() + 8));
  // Entries after the failing index 8 were never handed over, so the deleting handler cannot have
  // touched them.
  for (std::size_t i = 9; i < files.size(); ++i) EXPECT_TRUE(fs::exists(files[i])) << files[i];
}

INSTANTIATE_TEST_SUITE_P(Threads, HashFiles, ::testing::Values(1u, 2u, 8u));

// The parameterized tests run under the name Threads/HashFiles, so this plain test can use the
// same suite name without a clash.
TEST(HashFiles, DefaultThreadCountIsBetweenOneAndEight) {
  EXPECT_GE(fileops::default_hash_threads(), 1u);
  EXPECT_LE(fileops::default_hash_threads(), 8u);
}

}  // namespace
