// Generates the log of the synthetic practice. Per thousand entries: 599 posted procedures
// ('f', five of them carrying pay class 3), 95 procedures of other statuses and 306 ledger
// transactions ('Z') of pay classes 0..9.
#include "practice_log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace dbtool {
namespace {

// Draws a synthetic log one entry per call from a seeded random stream and a finished practice
// model. The constructor sorts the providers into pools and adds up the day weights. Next moves to
// the day that still has entries to give, draws a patient and a row of the share table, then lets
// MakeProcedure or MakeLedger fill in the rest. All of them draw from the same stream, so adding,
// dropping or moving a draw changes the entries that follow for a given seed.
struct Share {
    std::uint32_t perMille;
    char recordType;
    std::uint8_t payClass;
    std::uint8_t subType;  // pay class 0 only: 0 balance forward, 1 initial balance
};
// Rates, per thousand entries. 'c' and 'x' are statuses the report does not name, and pay
// class 9 is one it does not know.
constexpr std::array<Share, 24> kShares = {{
    {594, 'f', 0, 0}, {5, 'f', 3, 0},  {20, '_', 0, 0}, {15, 'd', 0, 0},  {15, 'e', 0, 0},
    {10, 'i', 0, 0},  {5, 'j', 0, 0},  {5, 'k', 0, 0},  {5, 'l', 0, 0},   {10, 'm', 0, 0},
    {5, 'n', 0, 0},   {3, 'c', 0, 0},  {2, 'x', 0, 0},  {150, 'Z', 1, 0}, {40, 'Z', 2, 0},
    {70, 'Z', 3, 0},  {15, 'Z', 4, 0}, {10, 'Z', 8, 0}, {6, 'Z', 0, 0},   {4, 'Z', 0, 1},
    {3, 'Z', 5, 0},   {3, 'Z', 6, 0},  {4, 'Z', 7, 0},  {1, 'Z', 9, 0},
}};
// Next subtracts these rates from a roll of 0..999. With a smaller sum, the rolls left over would
// silently fall to the first row.
static_assert([] {
    std::uint32_t sum = 0;
    for (const Share& share : kShares) {
        sum += share.perMille;
    }
    return sum == 1000;
}());

constexpr std::array<std::string_view, 10> kSurfaces = {"O", "MO", "DO", "MOD", "B",
                                                        "L", "F",  "MI", "DI",  "MODBL"};

// Monday to Friday are full days, Saturday a third, Sunday next to nothing.
double DayWeight(DateNum day) {
    // The remainder is 0 for Monday, so 5 is Saturday and 6 is Sunday.
    switch ((day - 1) % 7) {  // day 1 is a Monday
        case 5:
            return 0.35;
        case 6:
            return 0.05;
        default:
            return 1.0;
    }
}

}  // namespace

// The changed seed keeps this stream from starting where BuildPractice starts with the same
// options. The pools hold pointers into model_.resources, so that list must not grow or be
// reordered while the generator is in use.
LogGenerator::LogGenerator(const PracticeModel& model, const PracticeOptions& options)
    : model_(model), options_(options), random_(options.seed ^ 0x5DEECE66Dull) {
    for (std::int32_t i = 0; i < options_.days; ++i) {
        totalWeight_ += DayWeight(options_.firstDay + i);
    }
    for (const ResourceModel& resource : model_.resources) {
        // Staff and rooms have other kinds and never become the provider of an entry.
        if (resource.kind != 1) {
            continue;
        }
        if (resource.inactive != 0) {
            formerProviders_.push_back(&resource);
        } else if (resource.providerClass == 1) {
            hygienists_.push_back(&resource);
        } else {
            dentists_.push_back(&resource);
        }
    }
}

void LogGenerator::StartDay() {
    ++day_;
    weightSoFar_ += DayWeight(options_.firstDay + day_);
    // The target is cumulative, so rounding errors do not add up. For 1000 entries over a week
    // from Monday the weights total 5.4: Monday ends at 185, Tuesday at 370, Saturday at 991. The
    // last day takes the exact total, whatever the rounding gave.
    dayEnd_ =
        day_ + 1 >= options_.days
            ? options_.logRecords
            : std::llround(static_cast<double>(options_.logRecords) * weightSoFar_ / totalWeight_);
}

// Needs at least one active dentist, because that pool also stands in when there are no
// hygienists. A former provider is taken one time in ten during the early days; with 10 days these
// are day indexes 0 to 2.
const ResourceModel& LogGenerator::PickProvider(bool hygiene) {
    // Former providers still appear in the first third of the range.
    if (!formerProviders_.empty() && day_ < options_.days / 3 && random_.PerMille(100)) {
        return *formerProviders_[random_.Below(
            static_cast<std::uint32_t>(formerProviders_.size()))];
    }
    const auto& pool = hygiene && !hygienists_.empty() ? hygienists_ : dentists_;
    return *pool[random_.Below(static_cast<std::uint32_t>(pool.size()))];
}

bool LogGenerator::Next(LogEntry& entry) {
    if (produced_ >= options_.logRecords || options_.days <= 0) {
        return false;
    }
    // Loops because a light day may round to no entries at all, as when 10 entries are spread over
    // a year. It stops at the last day.
    while (produced_ >= dayEnd_ && day_ + 1 < options_.days) {
        StartDay();
    }
    ++produced_;
    // Clears what the caller's entry still holds, since the fillers set only the fields their kind
    // of entry needs.
    entry = LogEntry{};
    entry.entryId = static_cast<std::int32_t>(produced_);
    entry.entryDate = options_.firstDay + day_;
    const auto& patients = model_.patients;
    const PatientModel& patient =
        patients[random_.Below(static_cast<std::uint32_t>(patients.size()))];
    entry.patientId = patient.patientId;
    entry.guarantorId = patient.guarantorId;

    // Walks the table by subtraction: a roll of 596 is past the first 594, leaves 2, and lands in
    // the second row, 'f' with pay class 3.
    std::uint32_t roll = random_.Below(1000);
    const Share* share = &kShares.front();
    for (const Share& candidate : kShares) {
        if (roll < candidate.perMille) {
            share = &candidate;
            break;
        }
        roll -= candidate.perMille;
    }
    entry.recordType = share->recordType;
    entry.payClass = share->payClass;
    entry.subType = share->subType;
    // The record type decides, not the pay class, so an 'f' entry with pay class 3 is still built
    // as a procedure.
    if (share->recordType == 'Z') {
        MakeLedger(entry, patient, random_.Below(1000));
    } else {
        MakeProcedure(entry, patient);
    }
    return true;
}

// Taking the smaller of two draws favours the front of the code list: of 100 codes, the first
// comes up about 199 times in 10,000 and the last once.
void LogGenerator::MakeProcedure(LogEntry& entry, const PatientModel& patient) {
    const auto codes = static_cast<std::uint32_t>(model_.codes.size());
    // A few codes are used far more than the rest.
    const CodeModel& code = model_.codes[std::min(random_.Below(codes), random_.Below(codes))];
    entry.linkId = code.codeId;
    entry.coverageId = patient.coverageId;
    entry.providerId = PickProvider(code.toothScheme == 0 && random_.PerMille(400)).id;
    entry.amount = code.fee;
    const std::uint32_t lag = random_.Below(100);
    const std::int32_t days = lag < 85   ? 0
                              : lag < 95 ? random_.Between(1, 7)
                              : lag < 99 ? random_.Between(8, 60)
                                         : random_.Between(61, 365);
    // The lag is never negative, so the procedure cannot follow its entry, and the lower bound
    // keeps a long lag from reaching back before day 1.
    entry.procDate = std::max<DateNum>(1, entry.entryDate - days);
    // Scheme 1 fills toothCode1, schemes 2 to 4 fill toothCode2 within their own ranges, and
    // scheme 0 leaves both at 0.
    switch (code.toothScheme) {
        case 1:
            entry.toothCode1 = static_cast<std::uint8_t>(
                random_.PerMille(850) ? random_.Between(1, 32) : random_.Between(33, 52));
            if (code.restorative) {
                entry.surfaceText = kSurfaces[random_.Below(kSurfaces.size())];
            }
            break;
        case 2:
            entry.toothCode2 = static_cast<std::uint8_t>(random_.Between(1, 4));
            break;
        case 3:
            entry.toothCode2 = static_cast<std::uint8_t>(random_.Between(1, 2));
            break;
        case 4:
            entry.toothCode2 = static_cast<std::uint8_t>(random_.Between(1, 6));
            break;
        default:
            break;
    }
    if (random_.PerMille(20)) {
        entry.toothCode3 = static_cast<std::uint8_t>(random_.Between(1, 5));
    }
}

void LogGenerator::MakeLedger(LogEntry& entry, const PatientModel& patient, std::uint32_t roll) {
    entry.procDate = roll < 950 ? entry.entryDate
                                : std::max<DateNum>(1, entry.entryDate - random_.Between(1, 5));
    entry.providerId = PickProvider(false).id;
    // Gives hundredths in steps of 5: dollars(5, 500) ranges from 500 to 50095.
    const auto dollars = [&](std::int32_t low, std::int32_t high) {
        return random_.Between(low, high) * 100 + 5 * random_.Between(0, 19);
    };
    switch (entry.payClass) {
        case 1:
        case 2: {
            // The guarantor pays; a third of the transactions name the family member.
            entry.patientId = patient.guarantorId;
            entry.linkId = random_.PerMille(350) ? patient.patientId : 0;
            const std::uint8_t types =
                entry.payClass == 1 ? model_.paymentTypes : model_.adjustmentTypes;
            // Now and then a sub-type whose definition has since been removed.
            entry.subType = static_cast<std::uint8_t>(
                random_.PerMille(5) ? types + 1 : random_.Between(1, types));
            // These are the type numbers AddDefinitions uses for payment and adjustment texts.
            const std::uint8_t defType = entry.payClass == 1 ? 6 : 9;
            // A sub-type without a definition stays a credit, and so does a text without a leading
            // '+'. Payment sub-type 6, "+Returned Check", gives a positive amount; sub-type 5,
            // "-Refund", a negative one.
            bool credit = true;
            for (const DefinitionModel& definition : model_.definitions) {
                if (definition.defType == defType && definition.defNumber == entry.subType) {
                    credit = definition.defText.front() != '+';
                }
            }
            entry.amount = (credit ? -1 : 1) * dollars(5, 500);
            break;
        }
        case 3:
            entry.coverageId = patient.coverageId;
            entry.amount = -dollars(20, 1500);
            break;
        case 4:
            entry.patientId = patient.guarantorId;
            entry.amount = dollars(1, 30);
            break;
        case 8:
            entry.patientId = patient.guarantorId;
            entry.amount = dollars(5, 25);
            break;
        case 0:
            entry.patientId = patient.guarantorId;
            entry.amount = dollars(-200, 800);
            break;
        case 7:
            entry.amount = (random_.PerMille(700) ? -1 : 1) * dollars(1, 300);
            break;
        default:  // pay book and preauthorisation entries
            entry.amount = dollars(0, 400);
            break;
    }
}

}  // namespace dbtool
