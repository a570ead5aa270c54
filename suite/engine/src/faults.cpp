// Fault injection rules and call counts; QLMDB_FAULTS is read when the library is loaded.
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fault_hook.h"
#include "qlmdb/error.h"

namespace qlmdb {
namespace internal {
// Holds a process-wide list of fault rules and a counter per call, and decides for a counted call
// whether a rule's status replaces its normal outcome. Rules arrive from the environment at load
// time, as text through InjectRules, or one at a time through Inject and InjectForKey; each path
// ends by setting g_faultsOn. While that flag is false, InjectedStatus never reaches
// CountAndInject, so nothing is counted and no rule is used up.
bool g_faultsOn = false;

void StopPoint(std::string_view point) {
    const char* at = std::getenv("QLMDB_STOP_AT");
    if (at != nullptr && point == at) {
        ::raise(SIGSTOP);
    }
}
}  // namespace internal

namespace faults {
namespace {

// CallByName casts a position in this list to Call, so the names must stay in the order of the
// enumerators.
constexpr std::array<std::string_view, static_cast<size_t>(Call::Count_)> kNames = {
    "InitDataBase", "StartSession", "EndSession", "SetAccessMode", "OpenFile", "OpenFileExclusive",
    "CloseFile",    "FindRec",      "StartSet",   "NextRecInSet",  "EndSet"};

struct Rule {
    Call call;
    int16_t status;
    uint32_t timesLeft;  // 0 = for ever
    bool forEver;
    uint32_t skipLeft;
    bool keyed;    // only for calls whose key value begins with key
    uint8_t key[4];  // as records lay the integer out: little-endian
};

Rule MakeRule(Call call, int16_t status, uint32_t times, uint32_t skip) {
    return Rule{call, status, times, times == 0, skip, false, {}};
}

// Shifting lays the bytes out the same way on any host: key 258 (0x102) becomes 02 01 00 00.
void SetKey(Rule& rule, int32_t key) {
    rule.keyed = true;
    const auto value = static_cast<uint32_t>(key);
    for (int i = 0; i < 4; ++i) {
        rule.key[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A rule whose times are used up stays in the list but no longer matches.
bool Applies(const Rule& rule, Call call, const void* key) {
    if (rule.call != call || (!rule.forEver && rule.timesLeft == 0)) {
        return false;
    }
    return !rule.keyed || (key != nullptr && std::memcmp(key, rule.key, sizeof rule.key) == 0);
}

struct State {
    std::vector<Rule> rules;
    std::array<uint64_t, static_cast<size_t>(Call::Count_)> counts{};
};

State& TheState() {
    static State state;
    return state;
}

uint32_t ParseNumber(std::string_view text, std::string_view rule) {
    // At most nine digits keeps the value within 32 bits, so stoul cannot overflow. Refusing empty
    // text also rejects an option without "=" or without a value.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos) {
        throw Error(ErrorKind::BadRule, "bad number in fault rule \"" + std::string(rule) + "\"");
    }
    return static_cast<uint32_t>(std::stoul(std::string(text)));
}

Rule ParseRule(std::string_view text) {
    size_t colon = text.find(':');
    const Call call = CallByName(text.substr(0, colon));
    if (call == Call::Count_) {
        throw Error(ErrorKind::BadRule, "unknown call in fault rule \"" + std::string(text) + "\"");
    }
    // Without options a rule fires once and skips nothing; status 0 marks it as not yet given.
    Rule rule = MakeRule(call, 0, 1, 0);
    while (colon != text.npos) {
        const size_t next = text.find(':', colon + 1);
        const std::string_view option = text.substr(colon + 1, next - colon - 1);
        const size_t eq = option.find('=');
        const std::string_view name = option.substr(0, eq);
        const uint32_t value =
            ParseNumber(eq == option.npos ? std::string_view{} : option.substr(eq + 1), text);
        if (name == "status" && value > 0 && value <= 32767) {
            rule.status = static_cast<int16_t>(value);
        } else if (name == "times") {
            rule.timesLeft = value;
        } else if (name == "skip") {
            rule.skipLeft = value;
        } else if (name == "key" && value <= 0x7fffffffu) {
            SetKey(rule, static_cast<int32_t>(value));
        } else {
            throw Error(ErrorKind::BadRule,
                        "bad option in fault rule \"" + std::string(text) + "\"");
        }
        colon = next;
    }
    if (rule.status == 0) {
        throw Error(ErrorKind::BadRule, "fault rule \"" + std::string(text) + "\" needs a status");
    }
    // Worked out again because MakeRule saw times as 1; only now is a times=0 from the text known.
    rule.forEver = rule.timesLeft == 0;
    return rule;
}

// Rules from the environment, before any call can be made.
const bool kEnvironmentRead = [] {
    // g_faultsOn is constant-initialized and TheState builds its object on first use, so both are
    // ready this early. A bad rule is reported instead of thrown, since an exception leaving a
    // static initializer would end the process.
    if (const char* rules = std::getenv("QLMDB_FAULTS"); rules != nullptr && *rules != 0) {
        try {
            InjectRules(rules);
        } catch (const Error& e) {
            std::fprintf(stderr, "QLMDB_FAULTS ignored: %s\n", e.what());
        }
    }
    return true;
}();

}  // namespace

Call CallByName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            return static_cast<Call>(i);
        }
    }
    return Call::Count_;
}

void Inject(Call call, int16_t status, uint32_t times, uint32_t skip) {
    TheState().rules.push_back(MakeRule(call, status, times, skip));
    internal::g_faultsOn = true;
}

void InjectForKey(Call call, int32_t key, int16_t status, uint32_t times, uint32_t skip) {
    Rule rule = MakeRule(call, status, times, skip);
    SetKey(rule, key);
    TheState().rules.push_back(rule);
    internal::g_faultsOn = true;
}

void InjectRules(std::string_view rules) {
    std::vector<Rule> parsed;
    size_t start = 0;
    while (start <= rules.size()) {
        const size_t comma = rules.find(',', start);
        const std::string_view one = rules.substr(start, comma - start);
        if (!one.empty()) {
            parsed.push_back(ParseRule(one));
        }
        if (comma == rules.npos) {
            break;
        }
        start = comma + 1;
    }
    // Reached only once the whole list has parsed, so a bad rule throws before any of its
    // neighbours is added.
    auto& all = TheState().rules;
    all.insert(all.end(), parsed.begin(), parsed.end());
    internal::g_faultsOn = true;
}

// Turns counting on without adding a rule, so calls are counted while none is given a status by
// it.
void StartCounting() {
    internal::g_faultsOn = true;
}

uint64_t CallCount(Call call) {
    return call < Call::Count_ ? TheState().counts[static_cast<size_t>(call)] : 0;
}

// Drops the rules read from the environment too, along with all counts.
void Reset() {
    TheState() = State{};
    internal::g_faultsOn = false;
}

}  // namespace faults

int16_t internal::CountAndInject(faults::Call call, const void* key) {
    auto& state = faults::TheState();
    ++state.counts[static_cast<size_t>(call)];
    int16_t status = 0;
    // The first rule in list order that is past its skips gives the status. The loop still goes
    // on, so later matching rules count down their skips on this call but keep their times. With
    // status=5, times=2 and skip=1, the first matching call passes, the second and third get 5,
    // and later ones pass.
    for (faults::Rule& rule : state.rules) {
        if (!faults::Applies(rule, call, key)) {
            continue;
        }
        if (rule.skipLeft > 0) {
            --rule.skipLeft;
            continue;
        }
        if (status == 0) {
            status = rule.status;
            if (!rule.forEver) {
                --rule.timesLeft;
            }
        }
    }
    return status;
}

}  // namespace qlmdb
