// The processes below a given one, read from /proc, for tests that check
// that nothing a process started outlives it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessInfo {
    pid_t pid = 0;
    pid_t ppid = 0;
    char state = 0;                  // 'Z' for a zombie
    unsigned long long start = 0;    // start time in clock ticks: tells a reused pid apart
    std::string name;
};

// The stat line of one process; false when it is gone.
inline bool read_process(pid_t pid, ProcessInfo *info) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE *f = std::fopen(path, "r");
    if (f == nullptr) return false;
    char line[1024];
    bool ok = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!ok) return false;
    const char *open = std::strchr(line, '(');
    const char *close = std::strrchr(line, ')');
    if (open == nullptr || close == nullptr || close < open) return false;
    info->pid = pid;
    info->name.assign(open + 1, close);
    int ppid = 0;
    // Fields after the name: state, ppid, then 17 more up to the start time.
    if (std::sscanf(close + 1, " %c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &info->state, &ppid, &info->start) != 3)
        return false;
    info->ppid = ppid;
    return true;
}

// Every process below `root` (children, their children, ...), zombies
// included.
inline std::vector<ProcessInfo> descendants(pid_t root) {
    std::vector<ProcessInfo> all, out;
    if (DIR *d = opendir("/proc")) {
        while (dirent *e = readdir(d)) {
            char *end = nullptr;
            long pid = std::strtol(e->d_name, &end, 10);
            ProcessInfo p;
            if (pid > 0 && *end == '\0' && read_process(static_cast<pid_t>(pid), &p)) all.push_back(p);
        }
        closedir(d);
    }
    std::vector<pid_t> parents{root};
    for (std::size_t k = 0; k < parents.size(); ++k)
        for (const ProcessInfo &p : all)
            if (p.ppid == parents[k]) {
                out.push_back(p);
                parents.push_back(p.pid);
            }
    return out;
}

// True while the process is the same one and has not ended (a zombie has).
inline bool still_running(const ProcessInfo &p) {
    ProcessInfo now;
    return read_process(p.pid, &now) && now.start == p.start && now.state != 'Z';
}
