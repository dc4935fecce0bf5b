// Attribute actions of the Basic Application Level Confidentiality Profile,
// with the attributes that the Retain Longitudinal Temporal Information with
// Modified Dates option keeps (dates shifted). Sorted by tag for lookup.
// Wildcard rows (private groups, curves, overlay data and comments) are rules
// of the engine, not rows of this table.
#include "deid/profile_table.h"

#include <algorithm>

namespace deid {
namespace {

using enum ProfileCode;

constexpr ProfileEntry kProfile[] = {
    {0x0000, 0x1000, X, false},  // Affected SOP Instance UID
    {0x0000, 0x1001, U, false},  // Requested SOP Instance UID
    {0x0002, 0x0003, U, false},  // Media Storage SOP Instance UID
    {0x0004, 0x1511, U, false},  // Referenced SOP Instance UID in File
    {0x0008, 0x0012, XD, true},  // Instance Creation Date
    {0x0008, 0x0013, XZD, true},  // Instance Creation Time
    {0x0008, 0x0014, U, false},  // Instance Creator UID
    {0x0008, 0x0015, X, true},  // Instance Coercion DateTime
    {0x0008, 0x0017, U, false},  // Acquisition UID
    {0x0008, 0x0018, U, false},  // SOP Instance UID
    {0x0008, 0x0019, U, false},  // Pyramid UID
    {0x0008, 0x0020, Z, true},  // Study Date
    {0x0008, 0x0021, XD, true},  // Series Date
    {0x0008, 0x0022, XZ, true},  // Acquisition Date
    {0x0008, 0x0023, ZD, true},  // Content Date
    {0x0008, 0x0024, X, true},  // Overlay Date
    {0x0008, 0x0025, X, true},  // Curve Date
    {0x0008, 0x002A, XZD, true},  // Acquisition DateTime
    {0x0008, 0x0030, Z, true},  // Study Time
    {0x0008, 0x0031, XD, true},  // Series Time
    {0x0008, 0x0032, XZ, true},  // Acquisition Time
    {0x0008, 0x0033, ZD, true},  // Content Time
    {0x0008, 0x0034, X, true},  // Overlay Time
    {0x0008, 0x0035, X, true},  // Curve Time
    {0x0008, 0x0050, Z, false},  // Accession Number
    {0x0008, 0x0054, X, false},  // Retrieve AE Title
    {0x0008, 0x0055, X, false},  // Station AE Title
    {0x0008, 0x0058, U, false},  // Failed SOP Instance UID List
    {0x0008, 0x0080, XZD, false},  // Institution Name
    {0x0008, 0x0081, X, false},  // Institution Address
    {0x0008, 0x0082, XZD, false},  // Institution Code Sequence
    {0x0008, 0x0090, Z, false},  // Referring Physician's Name
    {0x0008, 0x0092, X, false},  // Referring Physician's Address
    {0x0008, 0x0094, X, false},  // Referring Physician's Telephone Numbers
    {0x0008, 0x0096, X, false},  // Referring Physician Identification Sequence
    {0x0008, 0x009C, Z, false},  // Consulting Physician's Name
    {0x0008, 0x009D, X, false},  // Consulting Physician Identification Sequence
    {0x0008, 0x0106, D, true},  // Context Group Version
    {0x0008, 0x0107, D, true},  // Context Group Local Version
    {0x0008, 0x0201, X, true},  // Timezone Offset From UTC
    {0x0008, 0x1000, X, false},  // Network ID
    {0x0008, 0x1010, XZD, false},  // Station Name
    {0x0008, 0x1030, X, false},  // Study Description
    {0x0008, 0x103E, X, false},  // Series Description
    {0x0008, 0x1040, X, false},  // Institutional Department Name
    {0x0008, 0x1041, X, false},  // Institutional Department Type Code Sequence
    {0x0008, 0x1048, X, false},  // Physician(s) of Record
    {0x0008, 0x1049, X, false},  // Physician(s) of Record Identification Sequence
    {0x0008, 0x1050, X, false},  // Performing Physician's Name
    {0x0008, 0x1052, X, false},  // Performing Physician Identification Sequence
    {0x0008, 0x1060, X, false},  // Name of Physician(s) Reading Study
    {0x0008, 0x1062, X, false},  // Physician(s) Reading Study Identification Sequence
    {0x0008, 0x1070, XZD, false},  // Operators' Name
    {0x0008, 0x1072, XD, false},  // Operator Identification Sequence
    {0x0008, 0x1080, X, false},  // Admitting Diagnoses Description
    {0x0008, 0x1084, X, false},  // Admitting Diagnoses Code Sequence
    {0x0008, 0x1088, X, false},  // Pyramid Description
    {0x0008, 0x1110, XZ, false},  // Referenced Study Sequence
    {0x0008, 0x1111, XZD, false},  // Referenced Performed Procedure Step Sequence
    {0x0008, 0x1120, X, false},  // Referenced Patient Sequence
    {0x0008, 0x1140, XZU, false},  // Referenced Image Sequence
    {0x0008, 0x1155, U, false},  // Referenced SOP Instance UID
    {0x0008, 0x1195, U, false},  // Transaction UID
    {0x0008, 0x2111, X, false},  // Derivation Description
    {0x0008, 0x2112, XZU, false},  // Source Image Sequence
    {0x0008, 0x3010, U, false},  // Irradiation Event UID
    {0x0008, 0x4000, X, false},  // Identifying Comments
    {0x0010, 0x0010, Z, false},  // Patient's Name
    {0x0010, 0x0020, ZD, false},  // Patient ID
    {0x0010, 0x0021, X, false},  // Issuer of Patient ID
    {0x0010, 0x0030, Z, false},  // Patient's Birth Date
    {0x0010, 0x0032, X, false},  // Patient's Birth Time
    {0x0010, 0x0040, Z, false},  // Patient's Sex
    {0x0010, 0x0050, X, false},  // Patient's Insurance Plan Code Sequence
    {0x0010, 0x0101, X, false},  // Patient's Primary Language Code Sequence
    {0x0010, 0x0102, X, false},  // Patient's Primary Language Modifier Code Sequence
    {0x0010, 0x1000, X, false},  // Other Patient IDs
    {0x0010, 0x1001, X, false},  // Other Patient Names
    {0x0010, 0x1002, X, false},  // Other Patient IDs Sequence
    {0x0010, 0x1005, X, false},  // Patient's Birth Name
    {0x0010, 0x1010, X, false},  // Patient's Age
    {0x0010, 0x1020, X, false},  // Patient's Size
    {0x0010, 0x1030, X, false},  // Patient's Weight
    {0x0010, 0x1040, X, false},  // Patient's Address
    {0x0010, 0x1050, X, false},  // Insurance Plan Identification
    {0x0010, 0x1060, X, false},  // Patient's Mother's Birth Name
    {0x0010, 0x1080, X, false},  // Military Rank
    {0x0010, 0x1081, X, false},  // Branch of Service
    {0x0010, 0x1090, X, false},  // Medical Record Locator
    {0x0010, 0x1100, X, false},  // Referenced Patient Photo Sequence
    {0x0010, 0x2000, X, false},  // Medical Alerts
    {0x0010, 0x2110, X, false},  // Allergies
    {0x0010, 0x2150, X, false},  // Country of Residence
    {0x0010, 0x2152, X, false},  // Region of Residence
    {0x0010, 0x2154, X, false},  // Patient's Telephone Numbers
    {0x0010, 0x2155, X, false},  // Patient's Telecom Information
    {0x0010, 0x2160, X, false},  // Ethnic Group
    {0x0010, 0x2180, X, false},  // Occupation
    {0x0010, 0x21A0, X, false},  // Smoking Status
    {0x0010, 0x21B0, X, false},  // Additional Patient History
    {0x0010, 0x21C0, X, false},  // Pregnancy Status
    {0x0010, 0x21D0, X, true},  // Last Menstrual Date
    {0x0010, 0x21F0, X, false},  // Patient's Religious Preference
    {0x0010, 0x2203, XZ, false},  // Patient's Sex Neutered
    {0x0010, 0x2297, X, false},  // Responsible Person
    {0x0010, 0x2299, X, false},  // Responsible Organization
    {0x0010, 0x4000, X, false},  // Patient Comments
    {0x0012, 0x0010, D, false},  // Clinical Trial Sponsor Name
    {0x0012, 0x0020, D, false},  // Clinical Trial Protocol ID
    {0x0012, 0x0021, Z, false},  // Clinical Trial Protocol Name
    {0x0012, 0x0022, X, false},  // Issuer of Clinical Trial Protocol ID
    {0x0012, 0x0023, X, false},  // Other Clinical Trial Protocol IDs Sequence
    {0x0012, 0x0030, Z, false},  // Clinical Trial Site ID
    {0x0012, 0x0031, Z, false},  // Clinical Trial Site Name
    {0x0012, 0x0032, X, false},  // Issuer of Clinical Trial Site ID
    {0x0012, 0x0040, D, false},  // Clinical Trial Subject ID
    {0x0012, 0x0041, X, false},  // Issuer of Clinical Trial Subject ID
    {0x0012, 0x0042, D, false},  // Clinical Trial Subject Reading ID
    {0x0012, 0x0043, X, false},  // Issuer of Clinical Trial Subject Reading ID
    {0x0012, 0x0050, Z, false},  // Clinical Trial Time Point ID
    {0x0012, 0x0051, X, false},  // Clinical Trial Time Point Description
    {0x0012, 0x0055, X, false},  // Issuer of Clinical Trial Time Point ID
    {0x0012, 0x0060, Z, false},  // Clinical Trial Coordinating Center Name
    {0x0012, 0x0071, X, false},  // Clinical Trial Series ID
    {0x0012, 0x0072, X, false},  // Clinical Trial Series Description
    {0x0012, 0x0073, X, false},  // Issuer of Clinical Trial Series ID
    {0x0012, 0x0081, D, false},  // Clinical Trial Protocol Ethics Committee Name
    {0x0012, 0x0082, X, false},  // Clinical Trial Protocol Ethics Committee Approval Number
    {0x0012, 0x0086, X, true},  // Ethics Committee Approval Effectiveness Start Date
    {0x0012, 0x0087, X, true},  // Ethics Committee Approval Effectiveness End Date
    {0x0014, 0x407C, X, true},  // Calibration Time
    {0x0014, 0x407E, X, true},  // Calibration Date
    {0x0016, 0x002B, X, false},  // Maker Note
    {0x0016, 0x004B, X, false},  // Device Setting Description
    {0x0016, 0x004D, X, false},  // Camera Owner Name
    {0x0016, 0x004E, X, false},  // LensSpecification
    {0x0016, 0x004F, X, false},  // Lens Make
    {0x0016, 0x0050, X, false},  // Lens Model
    {0x0016, 0x0051, X, false},  // Lens Serial Number
    {0x0016, 0x0070, X, false},  // GPS Version ID
    {0x0016, 0x0071, X, false},  // GPS Latitude Ref
    {0x0016, 0x0072, X, false},  // GPS Latitude
    {0x0016, 0x0073, X, false},  // GPS Longitude Ref
    {0x0016, 0x0074, X, false},  // GPS Longitude
    {0x0016, 0x0075, X, false},  // GPS Altitude Ref
    {0x0016, 0x0076, X, false},  // GPS Altitude
    {0x0016, 0x0077, X, false},  // GPS Time Stamp
    {0x0016, 0x0078, X, false},  // GPS Satellites
    {0x0016, 0x0079, X, false},  // GPS Status
    {0x0016, 0x007A, X, false},  // GPS Measure Mode
    {0x0016, 0x007B, X, false},  // GPS DOP
    {0x0016, 0x007C, X, false},  // GPS Speed Ref
    {0x0016, 0x007D, X, false},  // GPS Speed
    {0x0016, 0x007E, X, false},  // GPS Track Ref
    {0x0016, 0x007F, X, false},  // GPS Track
    {0x0016, 0x0080, X, false},  // GPS Img Direction Ref
    {0x0016, 0x0081, X, false},  // GPS Img Direction
    {0x0016, 0x0082, X, false},  // GPS Map Datum
    {0x0016, 0x0083, X, false},  // GPS Dest Latitude Ref
    {0x0016, 0x0084, X, false},  // GPS Dest Latitude
    {0x0016, 0x0085, X, false},  // GPS Dest Longitude Ref
    {0x0016, 0x0086, X, false},  // GPS Dest Longitude
    {0x0016, 0x0087, X, false},  // GPS Dest Bearing Ref
    {0x0016, 0x0088, X, false},  // GPS Dest Bearing
    {0x0016, 0x0089, X, false},  // GPS Dest Distance Ref
    {0x0016, 0x008A, X, false},  // GPS Dest Distance
    {0x0016, 0x008B, X, false},  // GPS Processing Method
    {0x0016, 0x008C, X, false},  // GPS Area Information
    {0x0016, 0x008D, X, true},  // GPS Date Stamp
    {0x0016, 0x008E, X, false},  // GPS Differential
    {0x0018, 0x0010, ZD, false},  // Contrast/Bolus Agent
    {0x0018, 0x0027, X, true},  // Intervention Drug Stop Time
    {0x0018, 0x0035, X, true},  // Intervention Drug Start Time
    {0x0018, 0x1000, XZD, false},  // Device Serial Number
    {0x0018, 0x1002, U, false},  // Device UID
    {0x0018, 0x1004, X, false},  // Plate ID
    {0x0018, 0x1005, X, false},  // Generator ID
    {0x0018, 0x1007, X, false},  // Cassette ID
    {0x0018, 0x1008, X, false},  // Gantry ID
    {0x0018, 0x1009, X, false},  // Unique Device Identifier
    {0x0018, 0x100A, X, false},  // UDI Sequence
    {0x0018, 0x100B, U, false},  // Manufacturer's Device Class UID
    {0x0018, 0x1012, X, true},  // Date of Secondary Capture
    {0x0018, 0x1014, X, true},  // Time of Secondary Capture
    {0x0018, 0x1030, XD, false},  // Protocol Name
    {0x0018, 0x1042, X, true},  // Contrast/Bolus Start Time
    {0x0018, 0x1043, X, true},  // Contrast/Bolus Stop Time
    {0x0018, 0x1072, X, true},  // Radiopharmaceutical Start Time
    {0x0018, 0x1073, X, true},  // Radiopharmaceutical Stop Time
    {0x0018, 0x1078, X, true},  // Radiopharmaceutical Start DateTime
    {0x0018, 0x1079, X, true},  // Radiopharmaceutical Stop DateTime
    {0x0018, 0x11BB, D, false},  // Acquisition Field Of View Label
    {0x0018, 0x1200, X, true},  // Date of Last Calibration
    {0x0018, 0x1201, X, true},  // Time of Last Calibration
    {0x0018, 0x1202, X, true},  // DateTime of Last Calibration
    {0x0018, 0x1203, Z, true},  // Calibration DateTime
    {0x0018, 0x1204, X, true},  // Date of Manufacture
    {0x0018, 0x1205, X, true},  // Date of Installation
    {0x0018, 0x1400, XD, false},  // Acquisition Device Processing Description
    {0x0018, 0x2042, U, false},  // Target UID
    {0x0018, 0x4000, X, false},  // Acquisition Comments
    {0x0018, 0x5011, X, false},  // Transducer Identification Sequence
    {0x0018, 0x700A, XD, false},  // Detector ID
    {0x0018, 0x700C, XD, true},  // Date of Last Detector Calibration
    {0x0018, 0x700E, XD, true},  // Time of Last Detector Calibration
    {0x0018, 0x9074, D, true},  // Frame Acquisition DateTime
    {0x0018, 0x9151, D, true},  // Frame Reference DateTime
    {0x0018, 0x9185, X, false},  // Respiratory Motion Compensation Technique Description
    {0x0018, 0x9367, D, false},  // X-Ray Source ID
    {0x0018, 0x9369, D, true},  // Source Start DateTime
    {0x0018, 0x936A, D, true},  // Source End DateTime
    {0x0018, 0x9371, D, false},  // X-Ray Detector ID
    {0x0018, 0x9373, X, false},  // X-Ray Detector Label
    {0x0018, 0x937B, X, false},  // Multi-energy Acquisition Description
    {0x0018, 0x937F, X, false},  // Decomposition Description
    {0x0018, 0x9424, X, false},  // Acquisition Protocol Description
    {0x0018, 0x9516, XD, true},  // Start Acquisition DateTime
    {0x0018, 0x9517, XD, true},  // End Acquisition DateTime
    {0x0018, 0x9623, D, true},  // Functional Sync Pulse
    {0x0018, 0x9701, D, true},  // Decay Correction DateTime
    {0x0018, 0x9804, D, true},  // Exclusion Start DateTime
    {0x0018, 0x9919, ZD, true},  // Instruction Performed DateTime
    {0x0018, 0x9937, X, false},  // Requested Series Description
    {0x0018, 0xA002, X, true},  // Contribution DateTime
    {0x0018, 0xA003, X, false},  // Contribution Description
    {0x0020, 0x000D, U, false},  // Study Instance UID
    {0x0020, 0x000E, U, false},  // Series Instance UID
    {0x0020, 0x0010, Z, false},  // Study ID
    {0x0020, 0x0027, X, false},  // Pyramid Label
    {0x0020, 0x0052, U, false},  // Frame of Reference UID
    {0x0020, 0x0200, U, false},  // Synchronization Frame of Reference UID
    {0x0020, 0x3401, X, false},  // Modifying Device ID
    {0x0020, 0x3403, X, true},  // Modified Image Date
    {0x0020, 0x3405, X, true},  // Modified Image Time
    {0x0020, 0x3406, X, false},  // Modified Image Description
    {0x0020, 0x4000, X, false},  // Image Comments
    {0x0020, 0x9158, X, false},  // Frame Comments
    {0x0020, 0x9161, U, false},  // Concatenation UID
    {0x0020, 0x9164, U, false},  // Dimension Organization UID
    {0x0028, 0x1199, U, false},  // Palette Color Lookup Table UID
    {0x0028, 0x1214, U, false},  // Large Palette Color Lookup Table UID
    {0x0028, 0x4000, X, false},  // Image Presentation Comments
    {0x0032, 0x0012, X, false},  // Study ID Issuer
    {0x0032, 0x0032, X, true},  // Study Verified Date
    {0x0032, 0x0033, X, true},  // Study Verified Time
    {0x0032, 0x0034, X, true},  // Study Read Date
    {0x0032, 0x0035, X, true},  // Study Read Time
    {0x0032, 0x1000, X, true},  // Scheduled Study Start Date
    {0x0032, 0x1001, X, true},  // Scheduled Study Start Time
    {0x0032, 0x1010, X, true},  // Scheduled Study Stop Date
    {0x0032, 0x1011, X, true},  // Scheduled Study Stop Time
    {0x0032, 0x1020, X, false},  // Scheduled Study Location
    {0x0032, 0x1021, X, false},  // Scheduled Study Location AE Title
    {0x0032, 0x1030, X, false},  // Reason for Study
    {0x0032, 0x1032, X, false},  // Requesting Physician
    {0x0032, 0x1033, X, false},  // Requesting Service
    {0x0032, 0x1040, X, true},  // Study Arrival Date
    {0x0032, 0x1041, X, true},  // Study Arrival Time
    {0x0032, 0x1050, X, true},  // Study Completion Date
    {0x0032, 0x1051, X, true},  // Study Completion Time
    {0x0032, 0x1060, XZ, false},  // Requested Procedure Description
    {0x0032, 0x1066, X, false},  // Reason for Visit
    {0x0032, 0x1067, X, false},  // Reason for Visit Code Sequence
    {0x0032, 0x1070, X, false},  // Requested Contrast Agent
    {0x0032, 0x4000, X, false},  // Study Comments
    {0x0034, 0x0001, D, false},  // Flow Identifier Sequence
    {0x0034, 0x0002, D, false},  // Flow Identifier
    {0x0034, 0x0005, D, false},  // Source Identifier
    {0x0034, 0x0007, D, true},  // Frame Origin Timestamp
    {0x0038, 0x0004, X, false},  // Referenced Patient Alias Sequence
    {0x0038, 0x0010, X, false},  // Admission ID
    {0x0038, 0x0011, X, false},  // Issuer of Admission ID
    {0x0038, 0x0014, X, false},  // Issuer of Admission ID Sequence
    {0x0038, 0x001A, X, true},  // Scheduled Admission Date
    {0x0038, 0x001B, X, true},  // Scheduled Admission Time
    {0x0038, 0x001C, X, true},  // Scheduled Discharge Date
    {0x0038, 0x001D, X, true},  // Scheduled Discharge Time
    {0x0038, 0x001E, X, false},  // Scheduled Patient Institution Residence
    {0x0038, 0x0020, X, true},  // Admitting Date
    {0x0038, 0x0021, X, true},  // Admitting Time
    {0x0038, 0x0030, X, true},  // Discharge Date
    {0x0038, 0x0032, X, true},  // Discharge Time
    {0x0038, 0x0040, X, false},  // Discharge Diagnosis Description
    {0x0038, 0x0050, X, false},  // Special Needs
    {0x0038, 0x0060, X, false},  // Service Episode ID
    {0x0038, 0x0061, X, false},  // Issuer of Service Episode ID
    {0x0038, 0x0062, X, false},  // Service Episode Description
    {0x0038, 0x0064, X, false},  // Issuer of Service Episode ID Sequence
    {0x0038, 0x0300, X, false},  // Current Patient Location
    {0x0038, 0x0400, X, false},  // Patient's Institution Residence
    {0x0038, 0x0500, X, false},  // Patient State
    {0x0038, 0x4000, X, false},  // Visit Comments
    {0x003A, 0x0310, U, false},  // Multiplex Group UID
    {0x003A, 0x0314, D, true},  // Impedance Measurement DateTime
    {0x003A, 0x0329, X, false},  // Waveform Filter Description
    {0x003A, 0x032B, X, false},  // Filter Lookup Table Description
    {0x0040, 0x0001, X, false},  // Scheduled Station AE Title
    {0x0040, 0x0002, X, true},  // Scheduled Procedure Step Start Date
    {0x0040, 0x0003, X, true},  // Scheduled Procedure Step Start Time
    {0x0040, 0x0004, X, true},  // Scheduled Procedure Step End Date
    {0x0040, 0x0005, X, true},  // Scheduled Procedure Step End Time
    {0x0040, 0x0006, X, false},  // Scheduled Performing Physician's Name
    {0x0040, 0x0007, X, false},  // Scheduled Procedure Step Description
    {0x0040, 0x0009, X, false},  // Scheduled Procedure Step ID
    {0x0040, 0x000B, X, false},  // Scheduled Performing Physician Identification Sequence
    {0x0040, 0x0010, X, false},  // Scheduled Station Name
    {0x0040, 0x0011, X, false},  // Scheduled Procedure Step Location
    {0x0040, 0x0012, X, false},  // Pre-Medication
    {0x0040, 0x0241, X, false},  // Performed Station AE Title
    {0x0040, 0x0242, X, false},  // Performed Station Name
    {0x0040, 0x0243, X, false},  // Performed Location
    {0x0040, 0x0244, X, true},  // Performed Procedure Step Start Date
    {0x0040, 0x0245, X, true},  // Performed Procedure Step Start Time
    {0x0040, 0x0250, X, true},  // Performed Procedure Step End Date
    {0x0040, 0x0251, X, true},  // Performed Procedure Step End Time
    {0x0040, 0x0253, X, false},  // Performed Procedure Step ID
    {0x0040, 0x0254, X, false},  // Performed Procedure Step Description
    {0x0040, 0x0275, X, false},  // Request Attributes Sequence
    {0x0040, 0x0280, X, false},  // Comments on the Performed Procedure Step
    {0x0040, 0x0310, X, false},  // Comments on Radiation Dose
    {0x0040, 0x050A, X, false},  // Specimen Accession Number
    {0x0040, 0x0512, D, false},  // Container Identifier
    {0x0040, 0x0513, Z, false},  // Issuer of the Container Identifier Sequence
    {0x0040, 0x051A, X, false},  // Container Description
    {0x0040, 0x0551, D, false},  // Specimen Identifier
    {0x0040, 0x0554, U, false},  // Specimen UID
    {0x0040, 0x0555, XZ, false},  // Acquisition Context Sequence
    {0x0040, 0x0562, Z, false},  // Issuer of the Specimen Identifier Sequence
    {0x0040, 0x0600, X, false},  // Specimen Short Description
    {0x0040, 0x0602, X, false},  // Specimen Detailed Description
    {0x0040, 0x0610, Z, false},  // Specimen Preparation Sequence
    {0x0040, 0x06FA, X, false},  // Slide Identifier
    {0x0040, 0x1001, X, false},  // Requested Procedure ID
    {0x0040, 0x1002, X, false},  // Reason for the Requested Procedure
    {0x0040, 0x1004, X, false},  // Patient Transport Arrangements
    {0x0040, 0x1005, X, false},  // Requested Procedure Location
    {0x0040, 0x100A, X, false},  // Reason for Requested Procedure Code Sequence
    {0x0040, 0x1010, X, false},  // Names of Intended Recipients of Results
    {0x0040, 0x1011, X, false},  // Intended Recipients of Results Identification Sequence
    {0x0040, 0x1101, D, false},  // Person Identification Code Sequence
    {0x0040, 0x1102, X, false},  // Person's Address
    {0x0040, 0x1103, X, false},  // Person's Telephone Numbers
    {0x0040, 0x1104, X, false},  // Person's Telecom Information
    {0x0040, 0x1400, X, false},  // Requested Procedure Comments
    {0x0040, 0x2001, X, false},  // Reason for the Imaging Service Request
    {0x0040, 0x2004, X, true},  // Issue Date of Imaging Service Request
    {0x0040, 0x2005, X, true},  // Issue Time of Imaging Service Request
    {0x0040, 0x2008, X, false},  // Order Entered By
    {0x0040, 0x2009, X, false},  // Order Enterer's Location
    {0x0040, 0x2010, X, false},  // Order Callback Phone Number
    {0x0040, 0x2011, X, false},  // Order Callback Telecom Information
    {0x0040, 0x2016, Z, false},  // Placer Order Number / Imaging Service Request
    {0x0040, 0x2017, Z, false},  // Filler Order Number / Imaging Service Request
    {0x0040, 0x2400, X, false},  // Imaging Service Request Comments
    {0x0040, 0x3001, X, false},  // Confidentiality Constraint on Patient Data Description
    {0x0040, 0x4005, X, true},  // Scheduled Procedure Step Start DateTime
    {0x0040, 0x4008, X, true},  // Scheduled Procedure Step Expiration DateTime
    {0x0040, 0x4010, X, true},  // Scheduled Procedure Step Modification DateTime
    {0x0040, 0x4011, X, true},  // Expected Completion DateTime
    {0x0040, 0x4023, U, false},  // Referenced General Purpose Scheduled Procedure Step Transaction UID
    {0x0040, 0x4025, X, false},  // Scheduled Station Name Code Sequence
    {0x0040, 0x4027, X, false},  // Scheduled Station Geographic Location Code Sequence
    {0x0040, 0x4028, X, false},  // Performed Station Name Code Sequence
    {0x0040, 0x4030, X, false},  // Performed Station Geographic Location Code Sequence
    {0x0040, 0x4034, X, false},  // Scheduled Human Performers Sequence
    {0x0040, 0x4035, X, false},  // Actual Human Performers Sequence
    {0x0040, 0x4036, X, false},  // Human Performer's Organization
    {0x0040, 0x4037, X, false},  // Human Performer's Name
    {0x0040, 0x4050, X, true},  // Performed Procedure Step Start DateTime
    {0x0040, 0x4051, X, true},  // Performed Procedure Step End DateTime
    {0x0040, 0x4052, X, true},  // Procedure Step Cancellation DateTime
    {0x0040, 0xA023, X, true},  // Findings Group Recording Date (Trial)
    {0x0040, 0xA024, X, true},  // Findings Group Recording Time (Trial)
    {0x0040, 0xA027, D, false},  // Verifying Organization
    {0x0040, 0xA030, D, true},  // Verification DateTime
    {0x0040, 0xA032, XD, true},  // Observation DateTime
    {0x0040, 0xA033, X, true},  // Observation Start DateTime
    {0x0040, 0xA073, D, false},  // Verifying Observer Sequence
    {0x0040, 0xA075, D, false},  // Verifying Observer Name
    {0x0040, 0xA078, X, false},  // Author Observer Sequence
    {0x0040, 0xA07A, X, false},  // Participant Sequence
    {0x0040, 0xA07C, X, false},  // Custodial Organization Sequence
    {0x0040, 0xA082, Z, true},  // Participation DateTime
    {0x0040, 0xA088, Z, false},  // Verifying Observer Identification Code Sequence
    {0x0040, 0xA110, X, true},  // Date of Document or Verbal Transaction (Trial)
    {0x0040, 0xA112, X, true},  // Time of Document Creation or Verbal Transaction (Trial)
    {0x0040, 0xA120, D, true},  // DateTime
    {0x0040, 0xA121, D, true},  // Date
    {0x0040, 0xA122, D, true},  // Time
    {0x0040, 0xA123, D, false},  // Person Name
    {0x0040, 0xA124, U, false},  // UID
    {0x0040, 0xA13A, D, true},  // Referenced DateTime
    {0x0040, 0xA171, U, false},  // Observation UID
    {0x0040, 0xA172, U, false},  // Referenced Observation UID (Trial)
    {0x0040, 0xA192, X, true},  // Observation Date (Trial)
    {0x0040, 0xA193, X, true},  // Observation Time (Trial)
    {0x0040, 0xA307, X, false},  // Current Observer (Trial)
    {0x0040, 0xA352, X, false},  // Verbal Source (Trial)
    {0x0040, 0xA353, X, false},  // Address (Trial)
    {0x0040, 0xA354, X, false},  // Telephone Number (Trial)
    {0x0040, 0xA358, X, false},  // Verbal Source Identifier Code Sequence (Trial)
    {0x0040, 0xA402, U, false},  // Observation Subject UID (Trial)
    {0x0040, 0xA730, D, false},  // Content Sequence
    {0x0040, 0xDB06, X, true},  // Template Version
    {0x0040, 0xDB07, X, true},  // Template Local Version
    {0x0040, 0xDB0C, U, false},  // Template Extension Organization UID
    {0x0040, 0xDB0D, U, false},  // Template Extension Creator UID
    {0x0040, 0xE004, X, true},  // HL7 Document Effective Time
    {0x0042, 0x0011, D, false},  // Encapsulated Document
    {0x0044, 0x0004, X, true},  // Approval Status DateTime
    {0x0044, 0x000B, X, true},  // Product Expiration DateTime
    {0x0044, 0x0010, X, true},  // Substance Administration DateTime
    {0x0044, 0x0104, D, true},  // Assertion DateTime
    {0x0044, 0x0105, X, true},  // Assertion Expiration DateTime
    {0x0050, 0x001B, X, false},  // Container Component ID
    {0x0050, 0x0020, X, false},  // Device Description
    {0x0050, 0x0021, X, false},  // Long Device Description
    {0x0062, 0x0021, U, false},  // Tracking UID
    {0x0064, 0x0003, U, false},  // Source Frame of Reference UID
    {0x0068, 0x6226, D, true},  // Effective DateTime
    {0x0068, 0x6270, D, true},  // Information Issue DateTime
    {0x006A, 0x0003, D, false},  // Annotation Group UID
    {0x006A, 0x0005, D, false},  // Annotation Group Label
    {0x006A, 0x0006, X, false},  // Annotation Group Description
    {0x0070, 0x0001, D, false},  // Graphic Annotation Sequence
    {0x0070, 0x0082, X, true},  // Presentation Creation Date
    {0x0070, 0x0083, X, true},  // Presentation Creation Time
    {0x0070, 0x0084, ZD, false},  // Content Creator's Name
    {0x0070, 0x0086, X, false},  // Content Creator's Identification Code Sequence
    {0x0070, 0x031A, U, false},  // Fiducial UID
    {0x0070, 0x1101, U, false},  // Presentation Display Collection UID
    {0x0070, 0x1102, U, false},  // Presentation Sequence Collection UID
    {0x0072, 0x000A, D, true},  // Hanging Protocol Creation DateTime
    {0x0072, 0x005E, D, false},  // Selector AE Value
    {0x0072, 0x005F, D, false},  // Selector AS Value
    {0x0072, 0x0061, D, true},  // Selector DA Value
    {0x0072, 0x0063, D, true},  // Selector DT Value
    {0x0072, 0x0065, D, false},  // Selector OB Value
    {0x0072, 0x0066, D, false},  // Selector LO Value
    {0x0072, 0x0068, D, false},  // Selector LT Value
    {0x0072, 0x006A, D, false},  // Selector PN Value
    {0x0072, 0x006B, D, true},  // Selector TM Value
    {0x0072, 0x006C, D, false},  // Selector SH Value
    {0x0072, 0x006D, D, false},  // Selector UN Value
    {0x0072, 0x006E, D, false},  // Selector ST Value
    {0x0072, 0x0070, D, false},  // Selector UT Value
    {0x0072, 0x0071, D, false},  // Selector UR Value
    {0x0074, 0x1234, X, false},  // Receiving AE
    {0x0074, 0x1236, X, false},  // Requesting AE
    {0x0088, 0x0140, U, false},  // Storage Media File-set UID
    {0x0088, 0x0200, X, false},  // Icon Image Sequence
    {0x0088, 0x0904, X, false},  // Topic Title
    {0x0088, 0x0906, X, false},  // Topic Subject
    {0x0088, 0x0910, X, false},  // Topic Author
    {0x0088, 0x0912, X, false},  // Topic Keywords
    {0x0100, 0x0420, X, true},  // SOP Authorization DateTime
    {0x0400, 0x0100, U, false},  // Digital Signature UID
    {0x0400, 0x0105, D, true},  // Digital Signature DateTime
    {0x0400, 0x0115, D, false},  // Certificate of Signer
    {0x0400, 0x0310, X, true},  // Certified Timestamp
    {0x0400, 0x0402, X, false},  // Referenced Digital Signature Sequence
    {0x0400, 0x0403, X, false},  // Referenced SOP Instance MAC Sequence
    {0x0400, 0x0404, X, false},  // MAC
    {0x0400, 0x0550, X, false},  // Modified Attributes Sequence
    {0x0400, 0x0551, X, false},  // Nonconforming Modified Attributes Sequence
    {0x0400, 0x0552, X, false},  // Nonconforming Data Element Value
    {0x0400, 0x0561, X, false},  // Original Attributes Sequence
    {0x0400, 0x0562, D, true},  // Attribute Modification DateTime
    {0x0400, 0x0563, D, false},  // Modifying System
    {0x0400, 0x0564, Z, false},  // Source of Previous Values
    {0x0400, 0x0565, D, false},  // Reason for the Attribute Modification
    {0x0400, 0x0600, X, false},  // Instance Origin Status
    {0x2030, 0x0020, X, false},  // Text String
    {0x2100, 0x0040, X, true},  // Creation Date
    {0x2100, 0x0050, X, true},  // Creation Time
    {0x2100, 0x0070, X, false},  // Originator
    {0x2100, 0x0140, D, false},  // Destination AE
    {0x2200, 0x0002, XZ, false},  // Label Text
    {0x2200, 0x0005, XZ, false},  // Barcode Value
    {0x3002, 0x0121, X, false},  // Position Acquisition Template Name
    {0x3002, 0x0123, X, false},  // Position Acquisition Template Description
    {0x3006, 0x0002, D, false},  // Structure Set Label
    {0x3006, 0x0004, X, false},  // Structure Set Name
    {0x3006, 0x0006, X, false},  // Structure Set Description
    {0x3006, 0x0008, Z, true},  // Structure Set Date
    {0x3006, 0x0009, Z, true},  // Structure Set Time
    {0x3006, 0x0024, U, false},  // Referenced Frame of Reference UID
    {0x3006, 0x0026, Z, false},  // ROI Name
    {0x3006, 0x0028, X, false},  // ROI Description
    {0x3006, 0x002D, X, true},  // ROI DateTime
    {0x3006, 0x002E, X, true},  // ROI Observation DateTime
    {0x3006, 0x0038, X, false},  // ROI Generation Description
    {0x3006, 0x004D, X, false},  // ROI Creator Sequence
    {0x3006, 0x004E, X, false},  // ROI Interpreter Sequence
    {0x3006, 0x0085, X, false},  // ROI Observation Label
    {0x3006, 0x0088, X, false},  // ROI Observation Description
    {0x3006, 0x00A6, Z, false},  // ROI Interpreter
    {0x3006, 0x00C2, U, false},  // Related Frame of Reference UID
    {0x3008, 0x0024, D, true},  // Treatment Control Point Date
    {0x3008, 0x0025, D, true},  // Treatment Control Point Time
    {0x3008, 0x0054, XD, true},  // First Treatment Date
    {0x3008, 0x0056, XD, true},  // Most Recent Treatment Date
    {0x3008, 0x0105, XZ, false},  // Source Serial Number
    {0x3008, 0x0162, D, true},  // Safe Position Exit Date
    {0x3008, 0x0164, D, true},  // Safe Position Exit Time
    {0x3008, 0x0166, D, true},  // Safe Position Return Date
    {0x3008, 0x0168, D, true},  // Safe Position Return Time
    {0x3008, 0x0250, XD, true},  // Treatment Date
    {0x3008, 0x0251, XD, true},  // Treatment Time
    {0x300A, 0x0002, D, false},  // RT Plan Label
    {0x300A, 0x0003, X, false},  // RT Plan Name
    {0x300A, 0x0004, X, false},  // RT Plan Description
    {0x300A, 0x0006, XD, true},  // RT Plan Date
    {0x300A, 0x0007, XD, true},  // RT Plan Time
    {0x300A, 0x000B, X, false},  // Treatment Sites
    {0x300A, 0x000E, X, false},  // Prescription Description
    {0x300A, 0x0013, U, false},  // Dose Reference UID
    {0x300A, 0x0016, X, false},  // Dose Reference Description
    {0x300A, 0x0072, X, false},  // Fraction Group Description
    {0x300A, 0x0083, U, false},  // Referenced Dose Reference UID
    {0x300A, 0x00B2, XZ, false},  // Treatment Machine Name
    {0x300A, 0x00C3, X, false},  // Beam Description
    {0x300A, 0x00DD, X, false},  // Bolus Description
    {0x300A, 0x0196, X, false},  // Fixation Device Description
    {0x300A, 0x01A6, X, false},  // Shielding Device Description
    {0x300A, 0x01B2, X, false},  // Setup Technique Description
    {0x300A, 0x0216, X, false},  // Source Manufacturer
    {0x300A, 0x022C, D, true},  // Source Strength Reference Date
    {0x300A, 0x022E, D, true},  // Source Strength Reference Time
    {0x300A, 0x02EB, X, false},  // Compensator Description
    {0x300A, 0x0608, D, false},  // Treatment Position Group Label
    {0x300A, 0x0609, U, false},  // Treatment Position Group UID
    {0x300A, 0x0611, Z, false},  // RT Accessory Holder Slot ID
    {0x300A, 0x0615, Z, false},  // RT Accessory Device Slot ID
    {0x300A, 0x0619, D, false},  // Radiation Dose Identification Label
    {0x300A, 0x0623, D, false},  // Radiation Dose In-Vivo Measurement Label
    {0x300A, 0x062A, D, false},  // RT Tolerance Set Label
    {0x300A, 0x0650, U, false},  // Patient Setup UID
    {0x300A, 0x0676, X, false},  // Equipment Frame of Reference Description
    {0x300A, 0x067C, D, false},  // Radiation Generation Mode Label
    {0x300A, 0x067D, Z, false},  // Radiation Generation Mode Description
    {0x300A, 0x0700, U, false},  // Treatment Session UID
    {0x300A, 0x0734, D, false},  // Treatment Tolerance Violation Description
    {0x300A, 0x0736, D, true},  // Treatment Tolerance Violation DateTime
    {0x300A, 0x073A, D, true},  // Recorded RT Control Point DateTime
    {0x300A, 0x0741, D, true},  // Interlock DateTime
    {0x300A, 0x0742, D, false},  // Interlock Description
    {0x300A, 0x0760, D, true},  // Override DateTime
    {0x300A, 0x0783, D, false},  // Interlock Origin Description
    {0x300A, 0x0785, U, false},  // Referenced Treatment Position Group UID
    {0x300A, 0x078E, X, false},  // Patient Treatment Preparation Procedure Parameter Description
    {0x300A, 0x0792, X, false},  // Patient Treatment Preparation Method Description
    {0x300A, 0x0794, X, false},  // Patient Setup Photo Description
    {0x300A, 0x079A, X, false},  // Displacement Reference Label
    {0x300C, 0x0113, X, false},  // Reason for Omission Description
    {0x300C, 0x0127, D, true},  // Beam Hold Transition DateTime
    {0x300E, 0x0004, Z, true},  // Review Date
    {0x300E, 0x0005, Z, true},  // Review Time
    {0x300E, 0x0008, XZ, false},  // Reviewer Name
    {0x3010, 0x0006, U, false},  // Conceptual Volume UID
    {0x3010, 0x000B, U, false},  // Referenced Conceptual Volume UID
    {0x3010, 0x000F, Z, false},  // Conceptual Volume Combination Description
    {0x3010, 0x0013, U, false},  // Constituent Conceptual Volume UID
    {0x3010, 0x0015, U, false},  // Source Conceptual Volume UID
    {0x3010, 0x0017, Z, false},  // Conceptual Volume Description
    {0x3010, 0x001B, Z, false},  // Device Alternate Identifier
    {0x3010, 0x002D, D, false},  // Device Label
    {0x3010, 0x0031, U, false},  // Referenced Fiducials UID
    {0x3010, 0x0033, D, false},  // User Content Label
    {0x3010, 0x0034, D, false},  // User Content Long Label
    {0x3010, 0x0035, D, false},  // Entity Label
    {0x3010, 0x0036, X, false},  // Entity Name
    {0x3010, 0x0037, X, false},  // Entity Description
    {0x3010, 0x0038, D, false},  // Entity Long Label
    {0x3010, 0x003B, U, false},  // RT Treatment Phase UID
    {0x3010, 0x0043, Z, false},  // Manufacturer's Device Identifier
    {0x3010, 0x004C, XD, true},  // Intended Phase Start Date
    {0x3010, 0x004D, XD, true},  // Intended Phase End Date
    {0x3010, 0x0054, D, false},  // RT Prescription Label
    {0x3010, 0x0056, XD, false},  // RT Treatment Approach Label
    {0x3010, 0x005A, Z, false},  // RT Physician Intent Narrative
    {0x3010, 0x005C, Z, false},  // Reason for Superseding
    {0x3010, 0x0061, X, false},  // Prior Treatment Dose Description
    {0x3010, 0x006E, U, false},  // Dosimetric Objective UID
    {0x3010, 0x006F, U, false},  // Referenced Dosimetric Objective UID
    {0x3010, 0x0077, XD, false},  // Treatment Site
    {0x3010, 0x007A, Z, false},  // Treatment Technique Notes
    {0x3010, 0x007B, Z, false},  // Prescription Notes
    {0x3010, 0x007F, Z, false},  // Fractionation Notes
    {0x3010, 0x0081, Z, false},  // Prescription Notes Sequence
    {0x3010, 0x0085, X, true},  // Intended Fraction Start Time
    {0x4000, 0x0010, X, false},  // Arbitrary
    {0x4000, 0x4000, X, false},  // Text Comments
    {0x4008, 0x0040, X, false},  // Results ID
    {0x4008, 0x0042, X, false},  // Results ID Issuer
    {0x4008, 0x0100, X, true},  // Interpretation Recorded Date
    {0x4008, 0x0101, X, true},  // Interpretation Recorded Time
    {0x4008, 0x0102, X, false},  // Interpretation Recorder
    {0x4008, 0x0108, X, true},  // Interpretation Transcription Date
    {0x4008, 0x0109, X, true},  // Interpretation Transcription Time
    {0x4008, 0x010A, X, false},  // Interpretation Transcriber
    {0x4008, 0x010B, X, false},  // Interpretation Text
    {0x4008, 0x010C, X, false},  // Interpretation Author
    {0x4008, 0x0111, X, false},  // Interpretation Approver Sequence
    {0x4008, 0x0112, X, true},  // Interpretation Approval Date
    {0x4008, 0x0113, X, true},  // Interpretation Approval Time
    {0x4008, 0x0114, X, false},  // Physician Approving Interpretation
    {0x4008, 0x0115, X, false},  // Interpretation Diagnosis Description
    {0x4008, 0x0118, X, false},  // Results Distribution List Sequence
    {0x4008, 0x0119, X, false},  // Distribution Name
    {0x4008, 0x011A, X, false},  // Distribution Address
    {0x4008, 0x0200, X, false},  // Interpretation ID
    {0x4008, 0x0202, X, false},  // Interpretation ID Issuer
    {0x4008, 0x0300, X, false},  // Impressions
    {0x4008, 0x4000, X, false},  // Results Comments
    {0xFFFA, 0xFFFA, X, false},  // Digital Signatures Sequence
    {0xFFFC, 0xFFFC, X, false},  // Data Set Trailing Padding
};

constexpr bool sorted_by_tag() {
  for (std::size_t i = 1; i < std::size(kProfile); ++i) {
    const auto& a = kProfile[i - 1];
    const auto& b = kProfile[i];
    if (a.group > b.group || (a.group == b.group && a.element >= b.element)) return false;
  }
  return true;
}
static_assert(sorted_by_tag(), "profile rows must be sorted by tag, without repeats");

}  // namespace

std::span<const ProfileEntry> profile_table() { return kProfile; }

const ProfileEntry* find_profile_entry(std::uint16_t group, std::uint16_t element) {
  const auto key = (std::uint32_t{group} << 16) | element;
  const auto* it = std::lower_bound(std::begin(kProfile), std::end(kProfile), key,
                                    [](const ProfileEntry& row, std::uint32_t k) {
                                      return ((std::uint32_t{row.group} << 16) | row.element) < k;
                                    });
  if (it == std::end(kProfile) || it->group != group || it->element != element) return nullptr;
  return it;
}

}  // namespace deid
