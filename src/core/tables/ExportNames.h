#pragma once
// Export naming tables: export types, raw-export option keys, biped BVH names.
// Built before main() runs, read-only afterwards, read by any thread without a lock.

#include <array>
#include <string>
#include <vector>

#include <QString>

/// Export types 0-10 (0 BVH, 1 biped BVH, 2-7 FBX variants, 8 C3D, 9 glTF binary, 10 glTF). Texts
/// 2-7 select the FBX writer format by substring search in the writer descriptions.
extern const std::array<std::string, 11> ExportFormatNames;
/// Settings keys of the raw/CSV export options (group ExportRawBasic), positions 0-12.
extern const std::array<std::string, 13> ExportRawBasicKeys13;
/// Defaults of those keys when absent (position 0 has none: empty text).
extern const std::array<std::string, 13> ExportRawBasicDefaults13;
extern const std::array<QString, 8> RawExportChannelLabels8;
/// Biped BVH joint name of the segment at the same position of RigSegmentNames23.
extern const std::array<std::string, 23> BipedBVHSegmentNames23;
/// Biped BVH joint name of the finger bone at the same position of Right/LeftFingerNames15.
extern const std::array<QString, 15> RightBipedFingerNames15;
extern const std::array<QString, 15> LeftBipedFingerNames15;
extern const std::array<std::string, 23> BipedBVHSegmentNamesLegsFirst23;
extern const std::array<std::string, 23> BipedBoneNames23;
extern const std::array<std::wstring, 23> BipedBoneNames23W;

/// Biped BVH name of a rig segment or finger bone name (exact, case-sensitive lookup in
/// RigSegmentNames23, then RightFingerNames15 and LeftFingerNames15). False when none matches.
bool bipedJointName(const std::string& name, std::string& bipedName);

/// Index of the first writer description that contains `formatText` as a case-sensitive
/// substring; -1 when none (the caller keeps its native format).
int fbxWriterFormatIndex(const std::vector<std::string>& descriptions, const std::string& formatText);
