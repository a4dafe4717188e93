/*
 * Collects fault messages over one run and prints them at the end: Add formats each with printf
 * rules into a string the list owns, and Print writes every one as a "FAILED:" line, then "data
 * ok" or the fault count.
 */
#pragma once
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/base/engine_string.h"

// The faults one run of the check found, printed at the end, one a line.
class TFaultList {
 public:
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list arguments;
    va_start(arguments, format);
    m_faults.push_back(RE50::TString::VFormat(format, arguments));
    va_end(arguments);
  }
  bool Empty() const { return m_faults.empty(); }
  size_t Size() const { return m_faults.size(); }
  void Print() const {
    for (const RE50::TString& fault : m_faults) {
      std::printf("FAILED: %s\n", fault.CStr());
    }
    if (m_faults.empty()) {
      std::printf("data ok\n");
    } else {
      // One fault prints "1 fault: ...", two print "2 faults: ..."; the suffix follows the count.
      std::printf("%zu fault%s: the data cannot play\n", m_faults.size(), m_faults.size() == 1 ? "" : "s");
    }
  }

 private:
  std::vector<RE50::TString> m_faults;
};
