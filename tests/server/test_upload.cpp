/*
 * Runs server::upload against a test site and checks how it splits a file list into requests of at
 * most ten, repeats a batch answered with an error status, and ends on transport errors or
 * malformed answers. The fixture logs in a session, hands upload a recording progress display and
 * keeps the text it prints. Tests queue faults with set_faults before calling run, because the
 * site uses them up one per request. Afterwards they compare the returned lists with the requests
 * the site recorded.
 */
#include "server/upload.h"
#include "tests/server/site_test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

using servertest::kSiteUrl;
using servertest::LogCapture;
using servertest::RecordedProgress;
using servertest::SiteTest;

class Upload : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    rqst = site().logged_in_session();
  }
  // Uses whatever session rqst holds at the time of the call, so a test can swap it first. When
  // upload throws, printed keeps its earlier text, because it is assigned only after the return.
  server::UploadLists run(const ui::FileMap& files) {
    std::ostringstream out;
    auto lists = server::upload(*rqst, kSiteUrl, files, progress.scope(), out);
    printed = out.str();
    return lists;
  }
  // The number of files of each upload request the site received.
  std::vector<std::size_t> batch_sizes() {
    // A repeated attempt is an entry of its own: 12 files whose first batch is sent twice give 10,
    // 10, 2.
    std::vector<std::size_t> sizes;
    for (const auto& entry : site().received_at("/api/tarrin/upload_dicom")) sizes.push_back(entry["files"].size());
    return sizes;
  }

  std::shared_ptr<server::HttpSession> rqst;
  RecordedProgress progress;
  testsupport::TempDir dir;
  std::string printed;
};

struct BatchCase {
  std::size_t files;
  std::vector<std::size_t> batches;
};

// GoogleTest finds this overload through the parameter's namespace and uses it to show the case in
// its messages.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.files << " files"; }

class UploadBatches : public Upload, public testing::WithParamInterface<BatchCase> {};

TEST_P(UploadBatches, SendsTenFilesToARequestInListOrder) {
  const ui::FileMap files = servertest::write_listed_files(dir, GetParam().files);
  const auto lists = run(files);

  EXPECT_EQ(batch_sizes(), GetParam().batches);
  // The braces build a vector with one element, not one of that length. With no files the display
  // is still opened once, with a total of 0.
  EXPECT_EQ(progress.totals, std::vector<std::size_t>{GetParam().batches.size()});
  EXPECT_EQ(progress.texts, std::vector<std::string>{"Uploading files (in batches)"});
  // Each batch reports its zero-based number: 25 files give 0, 1, 2, and an empty list gives no
  // update.
  std::vector<std::size_t> expected_updates(GetParam().batches.size());
  for (std::size_t n = 0; n < expected_updates.size(); ++n) expected_updates[n] = n;
  EXPECT_EQ(progress.updates, expected_updates);
  EXPECT_EQ(progress.open, 0);

  // Every file arrived under "files" with its own name, in list order, and
  // the site could read each one's pixel data.
  std::vector<std::string> sent;
  for (const auto& entry : site().received_at("/api/tarrin/upload_dicom")) {
    // Each request carried the session's current csrftoken cookie as X-CSRFToken.
    EXPECT_EQ(entry["x_csrftoken"], entry["csrf_cookie"]);
    EXPECT_EQ(entry["user"], site().username());
    for (const auto& part : entry["files"]) {
      sent.push_back(part["filename"]);
      EXPECT_EQ(part["field"], "files");
      EXPECT_EQ(part["content_type"], "") << part.dump();  // Django's word for "none sent"
    }
  }
  // The map's own iteration order is the reference, so a batch sent out of turn or a file swapped
  // within one fails the comparison.
  std::vector<std::string> listed;
  for (const auto& [path, hash] : files) listed.push_back(path.filename().string());
  EXPECT_EQ(sent, listed);
  EXPECT_EQ(lists.uploaded.size(), GetParam().files);
  EXPECT_TRUE(lists.duplicates.empty());
  EXPECT_EQ(site().images().size(), GetParam().files);
  EXPECT_EQ(server::upload_complete_text(lists.uploaded.size(), lists.duplicates.size()),
            "Files uploaded: " + std::to_string(GetParam().files) + "\nDuplicate files (not uploaded): 0");
}

INSTANTIATE_TEST_SUITE_P(Sizes, UploadBatches,
                         testing::Values(BatchCase{0, {}}, BatchCase{10, {10}}, BatchCase{11, {10, 1}},
                                         BatchCase{25, {10, 10, 5}}),
                         [](const testing::TestParamInfo<BatchCase>& info) {
                           // Test names may hold only letters, digits and underscores, hence
                           // "25Files" without a space.
                           return std::to_string(info.param.files) + "Files";
                         });

TEST_F(Upload, FailedBatchIsSentOnceMoreWithFullContentAndLogged) {
  const ui::FileMap files = servertest::write_listed_files(dir, 3);
  ui::FileMap first;
  // The same path with a placeholder hash is enough, since the site judges duplicates by the image
  // it already holds.
  first.set(files.begin()->first, "h");
  run(first);  // the site now holds IMG_000's image
  site().set_faults("upload", {"500"});

  // Created after the first run, so the records below belong to the second run alone.
  LogCapture log;
  const auto lists = run(files);
  EXPECT_EQ(lists.uploaded.size(), 2u);
  EXPECT_EQ(lists.duplicates.size(), 1u);
  EXPECT_EQ(server::upload_complete_text(2, 1), "Files uploaded: 2\nDuplicate files (not uploaded): 1");

  // Both attempts carried every file whole.
  const auto requests = site().received_at("/api/tarrin/upload_dicom");
  ASSERT_EQ(requests.size(), 3u);
  // Request 0 came from the preparing run; 1 and 2 are the failed attempt and its repeat.
  for (std::size_t r = 1; r < 3; ++r) {
    ASSERT_EQ(requests[r]["files"].size(), 3u);
    std::size_t i = 0;
    // The repeat has to read each file from its start again. A stream left at its end by the first
    // attempt would show up here as a size of 0.
    for (const auto& [path, hash] : files)
      EXPECT_EQ(requests[r]["files"][i++]["size"], std::filesystem::file_size(path));
  }

  const auto records = log.records();
  // One heading, then number, status, body and failure line for the first attempt, and status and
  // answer for the repeat: 1 + 4 + 2.
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0], "Upload files");
  EXPECT_EQ(records[1], "n: 0");
  EXPECT_EQ(records[2], "Resp: <Response [500]>");
  EXPECT_EQ(records[3], "Internal server error (asked for by the test)");
  EXPECT_EQ(records[4], "n: 0 fail");
  EXPECT_EQ(records[5], "Resp: <Response [200]>");
  EXPECT_EQ(nlohmann::json::parse(records[6])["duplicates"], nlohmann::json({"IMG_000.dcm"}));
  EXPECT_EQ(printed, "[\"IMG_001.dcm\",\"IMG_002.dcm\"]\n[\"IMG_000.dcm\"]\n");
}

TEST_F(Upload, BatchFailingTwiceIsLeftOutAndTheNextBatchStillGoes) {
  const ui::FileMap files = servertest::write_listed_files(dir, 12);
  // The first attempt gets the 500 and the repeat the 201, so the second batch meets the site's
  // normal answer. A 201 counts as a failure even with a well-formed body: its one uploaded entry
  // is missing from the total of 2.
  site().set_faults("upload", {"500", {{"status", 201}, {"body", R"({"uploaded": [1], "duplicates": []})"}}});
  LogCapture log;
  const auto lists = run(files);
  EXPECT_EQ(batch_sizes(), (std::vector<std::size_t>{10, 10, 2}));
  EXPECT_EQ(lists.uploaded.size(), 2u);
  const auto records = log.records();
  // The failure line is written for the first attempt only, although the batch failed twice.
  EXPECT_EQ(std::count(records.begin(), records.end(), "n: 0 fail"), 1);
  EXPECT_EQ(std::count(records.begin(), records.end(), "n: 1 fail"), 0);
}

TEST_F(Upload, CountsAreTheLengthsOfTheAnswersArrays) {
  const ui::FileMap files = servertest::write_listed_files(dir, 1);
  // One file is sent but three entries are counted, so the numbers come from the answer and not
  // from the request. The elements need not be names, and the extra key is ignored.
  site().set_faults("upload", {{{"status", 200}, {"body", R"({"uploaded": [1, 2, 3], "duplicates": [], "x": 1})"}},
                               });
  EXPECT_EQ(run(files).uploaded.size(), 3u);
  site().set_faults("upload", {{{"status", 200}, {"body", R"({"uploaded": [], "duplicates": []})"}}});
  const auto empty = run(files);
  EXPECT_TRUE(empty.uploaded.empty());
  EXPECT_TRUE(empty.duplicates.empty());
}

struct BrokenUploadCase {
  const char* name;
  nlohmann::json fault;
  std::size_t requests;  // upload requests the site saw before the upload ended
};

void PrintTo(const BrokenUploadCase& c, std::ostream* os) { *os << c.name; }

class BrokenUpload : public Upload, public testing::WithParamInterface<BrokenUploadCase> {};

TEST_P(BrokenUpload, EndsTheUploadWithAnErrorAndClosesTheProgressDisplay) {
  // Eleven files make two batches, so a single recorded request shows both that the broken answer
  // was not retried and that the second batch was not sent.
  const ui::FileMap files = servertest::write_listed_files(dir, 11);
  // json::array keeps the fault as the one element of a list; plain braces around a single json
  // value can be taken as a copy of that value.
  site().set_faults("upload", nlohmann::json::array({GetParam().fault}));
  EXPECT_ANY_THROW(run(files));
  EXPECT_EQ(progress.open, 0);
  EXPECT_EQ(batch_sizes().size(), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenUpload,
    testing::Values(BrokenUploadCase{"BadJson", "badjson", 1},
                    BrokenUploadCase{"ArraysMissing", {{"status", 200}, {"body", R"({"uploaded": []})"}}, 1},
                    BrokenUploadCase{"NotAnObject", {{"status", 200}, {"body", "[]"}}, 1},
                    // A transport failure is not retried.
                    BrokenUploadCase{"ConnectionClosed", "close", 1}),
    [](const testing::TestParamInfo<BrokenUploadCase>& info) { return std::string(info.param.name); });

TEST_F(Upload, StalledSiteEndsTheUploadOnTheStallLimit) {
  // Replaces the fixture's session before run picks it up.
  rqst = site().logged_in_session({2, 1, 1});
  const ui::FileMap files = servertest::write_listed_files(dir, 2);
  site().set_faults("upload", {"hang"});
  EXPECT_THROW(run(files), server::NetworkError);
  EXPECT_EQ(progress.open, 0);
}

TEST_F(Upload, UnopenableListedFileStopsEverythingBeforeTheFirstRequest) {
  ui::FileMap files = servertest::write_listed_files(dir, 12);
  // As the thirteenth file it would belong to the second batch. That no request arrives at all
  // shows the whole list is checked before sending starts.
  files.set(dir / "IMG_099.dcm", "gone");  // listed, deleted since
  try {
    run(files);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("IMG_099.dcm"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(progress.totals.empty());
  EXPECT_TRUE(batch_sizes().empty());
}

TEST_F(Upload, SessionWithoutCsrfCookieEndsAtTheFirstBatch) {
  // A session that never logged in has no csrftoken cookie, so the error comes before a request
  // leaves.
  rqst = std::make_shared<server::HttpSession>();
  const ui::FileMap files = servertest::write_listed_files(dir, 1);
  EXPECT_THROW(run(files), server::CookieNotFound);
  EXPECT_TRUE(batch_sizes().empty());
  EXPECT_EQ(progress.open, 0);
}

// Lowers this process's soft limit of open files for the life of the object.
class OpenFileLimit {
 public:
  // Only the soft limit is changed. The hard limit stays as it was, which lets the destructor
  // raise the soft one again without special rights. If the constructor throws, the destructor
  // does not run, and the limit has not changed.
  explicit OpenFileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// The scan holds a descriptor of its own while it reads the folder, so the result is one higher
// than the number open before the call.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(Upload, MoreListedFilesThanTheOpenFileLimitAllowsStillGo) {
  const ui::FileMap files = servertest::write_listed_files(dir, 64);
  // Room for one batch of ten and the connection, far from all 64 at once.
  const rlim_t limit = open_descriptors() + 20;
  // With a limit of 64 or more all files could be open at once and the test would prove nothing.
  // If 8 descriptors are counted, the limit is 28: enough for ten files and a socket, too few for
  // 64.
  ASSERT_LT(limit, files.size());
  server::UploadLists lists;
  {
    // The inner block puts the old limit back before the results are checked.
    OpenFileLimit lowered(limit);
    lists = run(files);
  }
  EXPECT_EQ(lists.uploaded.size(), 64u);
  EXPECT_EQ(batch_sizes(), (std::vector<std::size_t>{10, 10, 10, 10, 10, 10, 4}));
}

}  // namespace
