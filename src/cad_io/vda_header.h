#pragma once
// The 21 header cards (text part, without their sequence numbers) that every
// VDA-FS file this program writes opens with: the geometry output and the
// Metrolog point files alike.

namespace cad_io {

inline constexpr const char* kVdaHeaderCards[21] = {
    "ORVASK = HEADER / 20",
    "************************************************************************",
    "VDAFS VERSION      : 2.0",
    "------------- DATA ABOUT SENDER ----------------------------------------",
    "SENDING COMPANY: ORVASK",
    "Sender'S NAME      : NONE",
    "TELEPHONE NO.      : NONE",
    "ADDRESS            :",
    "SENDING SYSTEM     : ORVASK CAD",
    "SENDING DATE       :",
    "FILE NAME          :",
    "------------- DATA ABOUT THE PART --------------------------------------",
    "PROJECT name       : NONE",
    "object Code        : NONE",
    "VARIANT            : NONE",
    "CONFIDENTIALITY    : NONE",
    "DATE EFFECTIVE     :",
    "------------- DATA ABOUT RECEIVER --------------------------------------",
    "COMPANY name       : NONE",
    "RECEIV. NAME/DEPT. : NONE",
    "************************************************************************",
};

}  // namespace cad_io
