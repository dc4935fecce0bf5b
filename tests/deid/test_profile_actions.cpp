// Every attribute of the profile table that DCMTK's dictionary knows, at the
// top level and inside a sequence item, gets its action.
#include "deid/date_shift.h"
#include "deid/profile_table.h"
#include "tests/deid/deid_test_support.h"
#include "tests/support/synthetic_dicom.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The days by which the suite's engine moves dates. The same constant feeds the expected values:
// 20240105 becomes 20230927.
constexpr int kShift = -100;
// As the table does not name this sequence, the engine should keep it and work on its item. That
// makes it a usable container for the nested copy of the elements.
const DcmTagKey kNestingSequence = DCM_ReferencedSeriesSequence;  // not in the table

// What can be observed on an element afterwards. Several profile codes lead to one outcome, and
// one code can lead to different outcomes depending on the value representation.
enum class Outcome {
  Absent, Unchanged, ZeroLength, NoItems, ItemsCleaned, ItemsDummied, Replaced, NewUid, Shifted, Pseudonym
};

const char* outcome_name(Outcome o) {
  switch (o) {
    case Outcome::Absent: return "absent";
    case Outcome::Unchanged: return "unchanged";
    case Outcome::ZeroLength: return "zero length";
    case Outcome::NoItems: return "sequence without items";
    case Outcome::ItemsCleaned: return "sequence with cleaned items";
    case Outcome::ItemsDummied: return "sequence with dummy item contents";
    case Outcome::Replaced: return "dummy value";
    case Outcome::NewUid: return "new UID";
    case Outcome::Shifted: return "shifted date";
    case Outcome::Pseudonym: return "pseudonym";
  }
  // Reached only for a value outside the enumeration, since each enumerator returns above.
  return "?";
}

// The dictionary is shared and guarded by a lock. Each rdlock needs its rdunlock, and the entry
// pointer must not be used after that, so only a bool leaves the function.
bool known_to_dictionary(const DcmTagKey& tag) {
  const DcmDataDictionary& dict = dcmDataDict.rdlock();
  const bool known = dict.findEntry(tag, nullptr) != nullptr;
  dcmDataDict.rdunlock();
  return known;
}

// Gives a value that suits each value representation. Both fill and check_outcome call it, so the
// comparison is always with what was written. The result must depend on nothing but the arguments.
std::string original_text(DcmEVR vr, const DcmTagKey& tag) {
  switch (vr) {
    case EVR_AE: return "SECRETAE";
    case EVR_AS: return "042Y";
    case EVR_CS: return "SECRET";
    case EVR_DA: return "20240105";
    case EVR_DT: return "20240105101500";
    case EVR_TM: return "101500";
    case EVR_DS: return "1.5";
    case EVR_IS: return "7";
    case EVR_LO: case EVR_SH: case EVR_UC: return "SECRET";
    case EVR_LT: case EVR_ST: case EVR_UT: return "Secret text";
    case EVR_PN: return "Secret^Person";
    case EVR_UR: return "http://secret.example/";
    case EVR_UI: {
      // Group and element go in as decimal numbers, which gives each tag its own UID. (0020,000D)
      // ends in .32.13. With five digits for each number the text has at most 38 characters and
      // fits the buffer.
      char uid[64];
      std::snprintf(uid, sizeof uid, "1.2.826.0.1.3680043.9.7777.%u.%u", tag.getGroup(), tag.getElement());
      return uid;
    }
    default: return "7";
  }
}

// Puts a recognisable value into an empty element, choosing the DCMTK setter by the element's own
// representation. Sequences, tags and binary data need setters of their own; the rest goes through
// putString.
void fill(DcmElement& element) {
  const DcmEVR vr = element.ident();
  if (vr == EVR_SQ) {
    auto* item = new DcmItem;
    // The item holds a code value, which the table does not name, and a patient name, which it
    // does. Cleaned and dummied sequences differ in what happens to the first.
    item->putAndInsertString(DCM_CodeValue, "SEQCONTENT");
    item->putAndInsertString(DCM_PatientName, "Nested^Secret");
    // The sequence takes ownership of the item, so it is not deleted here.
    static_cast<DcmSequenceOfItems&>(element).insert(item);
    return;
  }
  if (vr == EVR_AT) {
    element.putTagVal(DCM_PatientName);
    return;
  }
  if (vr == EVR_OB || vr == EVR_UN || vr == EVR_ox || vr == EVR_OW) {
    const Uint8 bytes[] = {1, 2, 3, 4};
    // OW data is made of 16-bit words and is set as such. The other binary kinds take the four
    // bytes directly.
    if (vr == EVR_OW) {
      const Uint16 words[] = {0x0201, 0x0403};
      element.putUint16Array(words, 2);
    } else {
      element.putUint8Array(bytes, 4);
    }
    return;
  }
  const std::string text = original_text(vr, element.getTag());
  // ASSERT leaves only this function. The failure is recorded, but the caller carries on with the
  // next element.
  ASSERT_TRUE(element.putString(text.c_str()).good()) << element.getTag().toString();
}

// The profile table's action, as the engine must carry it out.
Outcome expected_outcome(const deid::ProfileEntry& entry, DcmEVR vr, const DcmTagKey& tag) {
  using deid::ProfileCode;
  // The descriptions are retained by choice, whatever the table says, so this test must come
  // before the table's code is looked at.
  if (tag == DCM_StudyDescription || tag == DCM_SeriesDescription) return Outcome::Unchanged;
  // The date option outranks the basic code. An entry with code X and this option is shifted when
  // it is a date, kept when it is a time, and follows its code otherwise.
  if (entry.modified_dates_option && (vr == EVR_DA || vr == EVR_DT)) return Outcome::Shifted;
  if (entry.modified_dates_option && vr == EVR_TM) return Outcome::Unchanged;
  switch (entry.code) {
    case ProfileCode::X:
      return Outcome::Absent;
    case ProfileCode::Z: case ProfileCode::XZ:
      // The patient name is the exception among the codes that allow an empty value: it gets a
      // pseudonym, so that the files of one patient can still be recognised as such.
      if (tag == DCM_PatientName) return Outcome::Pseudonym;
      return vr == EVR_SQ ? Outcome::NoItems : Outcome::ZeroLength;
    // Wherever the profile allows a dummy, the element keeps a value: some
    // objects require one.
    case ProfileCode::D: case ProfileCode::XD: case ProfileCode::ZD: case ProfileCode::XZD:
      // The representation decides what a dummy is: a sequence keeps its items with replaced
      // contents, a UID gets a new UID, and anything else gets a substitute value.
      if (vr == EVR_SQ) return Outcome::ItemsDummied;
      if (vr == EVR_UI) return Outcome::NewUid;
      return Outcome::Replaced;
    case ProfileCode::U:
      return Outcome::NewUid;
    case ProfileCode::XZU:
      return Outcome::ItemsCleaned;
  }
  return Outcome::Absent;
}

// Only dates and date-times get the outcome Shifted, so any representation other than DA is
// handled as DT here.
std::string shifted(DcmEVR vr) {
  return vr == EVR_DA ? *deid::shift_date("20240105", kShift) : *deid::shift_datetime("20240105101500", kShift);
}

// Compares one element with its outcome at either level. Absence is settled first, because the
// remaining checks need an element to look at.
void check_outcome(DcmItem& item, const DcmTagKey& tag, DcmEVR vr, Outcome expected, const std::string& where) {
  // The checks run in loops over the table, so the trace adds place, tag, name and expected
  // outcome to each failure message.
  SCOPED_TRACE(where + " " + tag.toString().c_str() + " " + DcmTag(tag).getTagName() + ", expected " +
               outcome_name(expected));
  DcmElement* element = nullptr;
  const bool present = item.findAndGetElement(tag, element).good() && element != nullptr;
  if (expected == Outcome::Absent) {
    EXPECT_FALSE(present);
    return;
  }
  ASSERT_TRUE(present);
  const std::string value = deidtest::text_of(*element);
  switch (expected) {
    // Already handled by the early return. The label keeps the switch complete over the
    // enumeration.
    case Outcome::Absent:
      break;
    case Outcome::Unchanged:
      EXPECT_EQ(value, original_text(vr, tag));
      break;
    case Outcome::ZeroLength:
      EXPECT_EQ(element->getLength(), 0u);
      break;
    case Outcome::NoItems:
      EXPECT_EQ(static_cast<DcmSequenceOfItems*>(element)->card(), 0u);
      break;
    case Outcome::ItemsCleaned:
    case Outcome::ItemsDummied: {
      // A sequence that gets a dummy value keeps its items, but no text of
      // them survives, not even one that the table does not name.
      auto* sequence = static_cast<DcmSequenceOfItems*>(element);
      // fill inserted exactly one item. The fatal check also protects the getItem(0) calls that
      // follow.
      ASSERT_EQ(sequence->card(), 1u);
      const std::string code = deidtest::text_at(*sequence->getItem(0), DCM_CodeValue);
      if (expected == Outcome::ItemsCleaned) {
        // Cleaning applies the table inside the item, and the table does not name the code value,
        // so it survives here. In a dummied sequence it must be replaced and still not be empty.
        EXPECT_EQ(code, "SEQCONTENT");
      } else {
        EXPECT_NE(code, "SEQCONTENT");
        EXPECT_NE(code, "");
      }
      const std::string nested = deidtest::text_at(*sequence->getItem(0), DCM_PatientName);
      EXPECT_NE(nested, "Nested^Secret");
      // Both kinds of sequence must give the nested name a new value, and the caret shows that it
      // still has the form of a person name.
      EXPECT_NE(nested.find('^'), std::string::npos);
      break;
    }
    case Outcome::Replaced:
      EXPECT_GT(element->getLength(), 0u);
      // Some elements yield no text to compare. For those, only the length and the validity of the
      // value are tested.
      if (!value.empty()) {
        EXPECT_NE(value, original_text(vr, tag));
      }
      EXPECT_TRUE(element->checkValue().good()) << value;
      break;
    case Outcome::NewUid:
      EXPECT_EQ(value.rfind("2.25.", 0), 0u) << value;
      break;
    case Outcome::Shifted:
      EXPECT_EQ(value, shifted(vr));
      break;
    case Outcome::Pseudonym:
      EXPECT_NE(value, original_text(vr, tag));
      EXPECT_NE(value.find('^'), std::string::npos);
      break;
  }
}

// One row of the table as it was put into the input. It is recorded during setup, so the tests go
// through the elements that were really written.
struct TableElement {
  DcmTagKey tag;
  DcmEVR vr;
  Outcome expected;
};

class WholeTable : public testing::Test {
 protected:
  // Runs once for the suite. It writes a file holding the known table attributes at two levels,
  // de-identifies it and keeps the result, which the tests then only read.
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir;
    DcmFileFormat format;
    DcmDataset& top = *format.getDataset();
    top.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    auto* nested = new DcmItem;
    for (const auto& entry : deid::profile_table()) {
      const DcmTagKey tag(entry.group, entry.element);
      // Groups 0x0000 and 0x0002 hold command and file meta elements, which do not belong in a
      // data set. Tags unknown to the dictionary are skipped because their representation is not
      // known.
      if (entry.group == 0x0000 || entry.group == 0x0002 || !known_to_dictionary(tag)) continue;
      // Each attribute goes into both the data set and the nested item, so one list of
      // expectations serves both levels.
      for (DcmItem* item : {static_cast<DcmItem*>(&top), nested}) {
        DcmElement* element = nullptr;
        if (DcmTag(tag).getEVR() == EVR_UN)  // DCMTK makes no empty UN element by itself
          ASSERT_TRUE(item->insert(new DcmOtherByteOtherWord(DcmTag(tag, EVR_UN))).good());
        else
          ASSERT_TRUE(item->insertEmptyElement(tag).good()) << tag.toString();
        ASSERT_TRUE(item->findAndGetElement(tag, element).good());
        fill(*element);
      }
      DcmElement* element = nullptr;
      top.findAndGetElement(tag, element);
      // The representation is taken from the element that was created, since fill chose the value
      // by the same ident(). The row is stored once although two elements were written.
      elements_.push_back({tag, element->ident(), expected_outcome(entry, element->ident(), tag)});
    }
    // The data set takes ownership of the nested item here, so teardown does not delete it.
    top.insertSequenceItem(kNestingSequence, nested);
    // The explicit syntax stores the representation with each element, so reading the file does
    // not depend on a dictionary lookup to find it.
    ASSERT_TRUE(format.saveFile((*dir_ / "in.dcm").c_str(), EXS_LittleEndianExplicit).good());
    result_ = new fileops::DicomDataset(
        deidtest::deidentify_file(deidtest::fixed_engine(1, kShift), *dir_ / "in.dcm", *dir_ / "out.dcm"));
  }
  static void TearDownTestSuite() {
    // Both objects were made with new in the setup and belong to the fixture. The result goes
    // before the directory that holds its file.
    delete result_;
    delete dir_;
  }
  static DcmDataset& top() { return *result_->dcm().getDataset(); }

  static inline testsupport::TempDir* dir_ = nullptr;
  static inline fileops::DicomDataset* result_ = nullptr;
  static inline std::vector<TableElement> elements_;
};

// The other tests loop over elements_ and would pass without checking anything if it were empty.
// This lower bound prevents that.
TEST_F(WholeTable, CoversMostOfTheTable) {
  // DCMTK's dictionary lags the newest attributes; most rows are still exercised.
  EXPECT_GT(elements_.size(), deid::profile_table().size() * 3 / 4);
}

TEST_F(WholeTable, EveryActionAtTheTopLevel) {
  for (const auto& e : elements_) check_outcome(top(), e.tag, e.vr, e.expected, "top level");
}

TEST_F(WholeTable, EveryActionInsideASequenceItem) {
  DcmItem* item = nullptr;
  // The container itself must have survived. A null item would otherwise be dereferenced in the
  // loop.
  ASSERT_TRUE(top().findAndGetSequenceItem(kNestingSequence, item, 0).good());
  for (const auto& e : elements_) check_outcome(*item, e.tag, e.vr, e.expected, "nested");
}

// What a reader of the standard's table expects of well-known attributes,
// written out here rather than taken from the engine's table.
struct KnownCase {
  DcmTagKey tag;
  Outcome expected;
};

// The other tests derive their expectations from the table the engine uses, so a wrong row would
// go unnoticed there. These literal rows catch it.
TEST_F(WholeTable, WellKnownAttributes) {
  const KnownCase cases[] = {
      {DCM_PatientName, Outcome::Pseudonym},
      {DCM_PatientID, Outcome::Replaced},
      {DCM_PatientBirthDate, Outcome::ZeroLength},
      {DCM_PatientSex, Outcome::ZeroLength},
      {DCM_PatientAge, Outcome::Absent},
      {DCM_PatientAddress, Outcome::Absent},
      {DCM_OtherPatientIDsSequence, Outcome::Absent},
      {DCM_PatientBirthTime, Outcome::Absent},
      {DCM_InstitutionName, Outcome::Replaced},
      {DCM_InstitutionAddress, Outcome::Absent},
      {DCM_ReferringPhysicianName, Outcome::ZeroLength},
      {DCM_PerformingPhysicianName, Outcome::Absent},
      {DCM_OperatorsName, Outcome::Pseudonym},
      {DCM_StationName, Outcome::Replaced},
      {DCM_DeviceSerialNumber, Outcome::Replaced},
      {DCM_AccessionNumber, Outcome::ZeroLength},
      {DCM_StudyID, Outcome::ZeroLength},
      {DCM_StudyDate, Outcome::Shifted},
      {DCM_SeriesDate, Outcome::Shifted},
      {DCM_AcquisitionDateTime, Outcome::Shifted},
      {DCM_StudyTime, Outcome::Unchanged},
      {DCM_ContentTime, Outcome::Unchanged},
      {DCM_TimezoneOffsetFromUTC, Outcome::Absent},
      {DCM_StudyInstanceUID, Outcome::NewUid},
      {DCM_SeriesInstanceUID, Outcome::NewUid},
      {DCM_SOPInstanceUID, Outcome::NewUid},
      {DCM_FrameOfReferenceUID, Outcome::NewUid},
      {DCM_StudyDescription, Outcome::Unchanged},
      {DCM_SeriesDescription, Outcome::Unchanged},
      {DCM_ProtocolName, Outcome::Replaced},
      {DCM_VerifyingObserverName, Outcome::Pseudonym},
      {DCM_ImageComments, Outcome::Absent},
      {DCM_IconImageSequence, Outcome::Absent},
      {DCM_ReferencedImageSequence, Outcome::ItemsCleaned},
      {DCM_SourceImageSequence, Outcome::ItemsCleaned},
      {DCM_ContentSequence, Outcome::ItemsDummied},
      {DCM_PersonIdentificationCodeSequence, Outcome::ItemsDummied},
      {DCM_GraphicAnnotationSequence, Outcome::ItemsDummied},
      {DCM_ReferencedStudySequence, Outcome::NoItems},
      {DCM_ReferencedPatientSequence, Outcome::Absent},
  };
  for (const auto& c : cases) {
    DcmElement* element = nullptr;
    // A failed lookup is acceptable only where absence is the expected outcome; anything else ends
    // the test at once.
    ASSERT_TRUE(top().findAndGetElement(c.tag, element).good() || c.expected == Outcome::Absent)
        << c.tag.toString();
    const DcmEVR vr = DcmTag(c.tag).getEVR();
    // Pseudonyms and dummies are checked alike here: the element is present, not empty, and no
    // longer holds the original value. The operators' name, for example, need not prove its caret
    // form.
    if (c.expected == Outcome::Pseudonym || c.expected == Outcome::Replaced) {
      ASSERT_NE(element, nullptr);
      EXPECT_NE(deidtest::text_of(*element), original_text(vr, c.tag)) << c.tag.toString();
      EXPECT_GT(element->getLength(), 0u) << c.tag.toString();
    } else {
      check_outcome(top(), c.tag, vr, c.expected, "well known");
    }
  }
}

TEST_F(WholeTable, NamesGetCaretPseudonymsAndIdentifiersMadeUpIds) {
  const std::string name = deidtest::text_at(top(), DCM_PatientName);
  EXPECT_NE(name.find('^'), std::string::npos);
  EXPECT_EQ(name.find("Secret"), std::string::npos);
  // The made-up patient ID is recognised by its leading ID, which the original value SECRET does
  // not have.
  EXPECT_EQ(deidtest::text_at(top(), DCM_PatientID).rfind("ID", 0), 0u);
}

TEST_F(WholeTable, RecordsTheDeidentification) {
  EXPECT_EQ(deidtest::text_at(top(), DCM_PatientIdentityRemoved), "YES");
  EXPECT_EQ(deidtest::text_at(top(), DCM_LongitudinalTemporalInformationModified), "MODIFIED");
  const std::string method = deidtest::text_at(top(), DCM_DeidentificationMethod);
  EXPECT_NE(method.find("Basic Application Confidentiality Profile"), std::string::npos);
  EXPECT_NE(method.find("Retain Longitudinal Temporal Information Modified Dates"), std::string::npos);
  EXPECT_NE(method.find("Study and Series Descriptions retained"), std::string::npos);
  DcmElement* element = nullptr;
  ASSERT_TRUE(top().findAndGetElement(DCM_DeidentificationMethod, element).good());
  // The method text may consist of several values. The multiplicity 1-n lets checkValue accept any
  // number of them while it tests each against the limits of LO.
  EXPECT_TRUE(element->checkValue("1-n").good()) << "each value fits LO";
  DcmSequenceOfItems* codes = nullptr;
  ASSERT_TRUE(top().findAndGetSequence(DCM_DeidentificationMethodCodeSequence, codes).good());
  // The loop below reads two items without testing the pointers, so a different count has to stop
  // the test here.
  ASSERT_EQ(codes->card(), 2u);
  // The order counts as well as the content: item 0 must hold the first code and item 1 the
  // second.
  const char* values[] = {"113100", "113107"};
  for (unsigned long i = 0; i < 2; ++i) {
    EXPECT_EQ(deidtest::text_at(*codes->getItem(i), DCM_CodeValue), values[i]);
    EXPECT_EQ(deidtest::text_at(*codes->getItem(i), DCM_CodingSchemeDesignator), "DCM");
    EXPECT_NE(deidtest::text_at(*codes->getItem(i), DCM_CodeMeaning), "");
  }
}

}  // namespace
