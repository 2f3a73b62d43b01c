#pragma once
// The tags that open or end a message text, and their reading by message sinks.
#include <cstddef>
#include <string>

inline constexpr const char* kTagError = "<error>";
inline constexpr const char* kTagWarning = "<warning>";
inline constexpr const char* kTagAlert = "<alert>";
inline constexpr const char* kTagFlush = "<flush>";
inline constexpr const char* kTagFatal = "<fatal>";
// The prefixes of error and warning lines written to standard output on the command line.
inline constexpr const char* kTagCommandLineError = "<sylvaform error>";
inline constexpr const char* kTagCommandLineWarning = "<sylvaform warning>";

enum class ELumMessageKind
{
    Plain,
    Error,
    Warning,
    Alert,
    Fatal,
};

// A message read by a sink: its kind, the text without tags, and whether it asked for a flush.
struct SLumMessage
{
    ELumMessageKind m_eKind = ELumMessageKind::Plain;
    std::string m_sText;
    bool m_bFlush = false;
};

// Reads the leading kind tag (the first one wins) and strips every known tag from the text.
SLumMessage ParseLumMessage(const std::string& text);

// How many error, alert and fatal messages went through LumSysApp::SendMessage so far (any
// thread): two readings tell whether the work between them reported a failure.
size_t LumErrorMessageCount();
