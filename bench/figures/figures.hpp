// The figures of `make bench`, one routine each, every one measuring the real programs from
// outside under a pseudo-terminal, in the same run as its peer, and adding its rows to the
// table.
#pragma once

#include <string>
#include <vector>

#include "bench/lib/pty_session.hpp"
#include "bench/lib/table.hpp"

namespace bench {

struct Context {
  std::string bin;             // the built programs (absolute)
  std::string package;         // the staged package (absolute)
  std::string peers;           // the peer programs built with the benchmarks (absolute)
  std::string where;           // "file system, terminal" for the table
  bool install_whole = false;  // INSTALL reaches its note screen
  Table* table = nullptr;
  std::vector<double> install_peak_kib;  // filled by the whole scripted installation
  std::string Program(const std::string& name) const { return bin + "/" + name; }
};

// A program's first complete screen, in ms from just before the fork: the last byte before it
// falls quiet waiting for a key, once `text` shows. -1 when it never shows. `cpu_ms`, when
// given, gets the CPU time the process had used by then (/proc/<pid>/schedstat).
double FirstScreenMs(const SpawnOptions& options, const std::string& text,
                     double* cpu_ms = nullptr);

void StartTime(Context& c);
void ScreenBytes(Context& c);
void DoorDeployment(Context& c);
void CopySpeed(Context& c);
void MakeDirectory(Context& c);
void CopyFromShell(Context& c);
void AmongFiles(Context& c);
void WaitingQuiet(Context& c);
void ManyDoors(Context& c);
void KeyLatency(Context& c);
void PeakMemory(Context& c);

// The absolute path of a host tool on PATH ("" when missing).
std::string HostTool(const std::string& name);

}  // namespace bench
