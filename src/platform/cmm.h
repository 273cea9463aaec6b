#pragma once
// The CMM software's automation. No such software exists on this platform:
// this stand-in provides its application object, part program and commands,
// read from a part-program file of our own format, so that every step that
// calls the software builds and runs. The software counts as installed when
// its part-program file exists; otherwise creating the application fails as
// an automation server that is not there (429).
//
// Part-program file: one command a line, fields separated by ";":
//   name;type;marked;nominal x;nominal y;nominal z;actual x;actual y;actual z
// `marked` (1 or 0) is the command's property 6, the one the program looks
// for. Blank lines and lines starting with "#" are notes. Fields after
// `marked` may be left out (they read as 0).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/text.h"

namespace platform {

using rt::Bytes;

// The ProgID under which the stand-in registers its application object.
inline constexpr const char* kCmmProgId = "KTR.CmmStandIn.Application";

struct CmmCommand {
  Bytes name;
  Bytes type;
  int marked = 0;
  double nominal[3] = {0, 0, 0};
  double actual[3] = {0, 0, 0};
  // A property by dispatch identifier: 6 is `marked`; other numbers are 0.
  int property(int dispatch_id) const { return dispatch_id == 6 ? marked : 0; }
};

class CmmCommands {
 public:
  int Count() const { return int(items_.size()); }
  // Commands count from 1; a number outside 1..Count is refused (9).
  const CmmCommand& Item(int index) const;

 private:
  friend class CmmApplication;
  std::vector<CmmCommand> items_;
};

class CmmPartProgram {
 public:
  const CmmCommands& Commands() const { return commands_; }
  const Bytes& FullName() const { return full_name_; }

 private:
  friend class CmmApplication;
  CmmCommands commands_;
  Bytes full_name_;
};

class CmmApplication {
 public:
  // The application object for `progid` on `server` (empty: this computer).
  // 429 when the ProgID is not the stand-in's or its part program is missing.
  static std::shared_ptr<CmmApplication> create(const Bytes& progid, const Bytes& server);
  CmmPartProgram& PartProgram() { return part_program_; }

 private:
  CmmPartProgram part_program_;
};

// The part-program file (a program path such as kDefaultPartProgram or a
// host path); empty restores the default, $KTR_CMM_PART_PROGRAM or
// kDefaultPartProgram. The platform sits below frame's working files, so
// the default is declared here.
inline constexpr const char* kDefaultPartProgram = "c:\\K_T_R\\cmm\\partprog.txt";
void set_cmm_part_program(const Bytes& path);
Bytes cmm_part_program();

}  // namespace platform
