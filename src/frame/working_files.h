#pragma once
// Where the working files live: the installation's data folder and the run's
// temp folder, the one way a path in each is built, and the list of temp
// files deleted at exit (aborrar.dat). Paths keep their Windows text because
// they are written into files; the drive mapping resolves them. Each file is
// declared once, in the folder that owns it:
//
//   inline constexpr frame::TempFile kChainPath{"encadena.dos", 38};
//   f.open_random(kChainPath.channel, kChainPath, kChainRecord);
//   frame::list_for_deletion(kChainPath);  // where a run creates it

#include <array>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace frame {

inline constexpr std::string_view kDataFolder = "c:\\K_T_R\\data\\";
inline constexpr std::string_view kTempFolder = "c:\\K_T_R\\temp\\";

// A working file of a fixed folder: its full path, built when the program
// is compiled, and the channel it is opened on where the program fixes one
// (0 none). It reads as its path wherever a path is taken.
template <const std::string_view& Folder>
class WorkingFile {
 public:
  int channel = 0;

  constexpr WorkingFile(std::string_view name, int channel_number = 0) : channel(channel_number) {  // NOLINT
    if (Folder.size() + name.size() >= kMax) throw "working-file name too long";
    for (char c : Folder) text_[size_++] = c;
    for (char c : name) text_[size_++] = c;
  }
  constexpr std::string_view name() const { return view().substr(Folder.size()); }
  constexpr std::string_view view() const { return {text_.data(), size_}; }
  rt::Bytes path() const { return rt::Bytes(view()); }
  const char* c_str() const { return text_.data(); }
  operator rt::Bytes() const { return path(); }                  // NOLINT: a path wherever one is taken
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  operator const char*() const { return c_str(); }                // NOLINT

 private:
  static constexpr size_t kMax = 48;
  std::array<char, kMax> text_{};
  size_t size_ = 0;
};
using TempFile = WorkingFile<kTempFolder>;
using DataFile = WorkingFile<kDataFolder>;

// The same paths for names known only while the program runs:
// "c:\K_T_R\temp\<name>" and "c:\K_T_R\data\<name>".
rt::Bytes temp_path(std::string_view name);
rt::Bytes data_path(std::string_view name);

// The list of files deleted at exit, open on channel 401 for the whole run.
inline constexpr TempFile kDeletionList{"aborrar.dat", 401};
// The files the run keeps open from start to exit. The list does not name
// them; the exit deletes them beside it.
inline constexpr TempFile kGeoStore{"geo.boe", 1};  // also binary on 101
inline constexpr TempFile kCurveCache{"fiche1mm.dat", 405};
inline constexpr TempFile kMessageLog{"mensajes.lis", 97};
inline constexpr TempFile kBlankingCopy{"enblanko.dat"};
inline constexpr TempFile kRunFiles[] = {kGeoStore, kCurveCache, kMessageLog, kBlankingCopy};

// The start-up has opened the list: writes `listed` into it, one line each
// in their order, and a later list_for_deletion of one of them writes
// nothing. A line the list cannot take (a full disk) is passed over, as in
// list_for_deletion: the exit deletes it all the same.
void deletion_list_started(const std::vector<rt::Bytes>& listed);
// Lists a temp file that a run creates beyond the start list, once a run;
// call it where the file is created. Nothing happens while the list is not
// open (before start-up and in tools without one). A list that cannot be
// written (a full disk) is passed over: the run keeps every name it listed.
void list_for_deletion(const rt::Bytes& path);
// Every path listed this run (upper case), whether or not the list file
// could take it: the exit deletes these as well as what the file names.
std::vector<rt::Bytes> listed_for_deletion();

}  // namespace frame
