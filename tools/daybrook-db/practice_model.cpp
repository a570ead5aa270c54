// Builds the synthetic practice: families of 1-5 patients under one guarantor with an
// account each, about ten providers and some staff, a code list, definitions, coverages and
// plans. Only the seed decides what comes out.
#include "practice_model.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "qlmdb/cp1252.h"
#include "random.h"

namespace dbtool {
using qlmdb::Utf8ToCp1252;

namespace {

// A few names carry letters beyond ASCII, so the Windows-1252 path is always exercised.
constexpr std::array<std::string_view, 48> kLastNames = {
    "Abbott",   "Baker",    "Castillo", "Dalton",    "Ellison",   "Fischer",  "García",
    "Hale",     "Ingram",   "Jensen",   "Keller",    "Lindqvist", "Morales",  "Novak",
    "Ødegaard", "Parker",   "Quinn",    "Ramírez",   "Schäfer",   "Thornton", "Underwood",
    "Vasquez",  "Whitaker", "Young",    "Zimmer",    "Ashford",   "Brennan",  "Coleman",
    "Dupré",    "Eastman",  "Fontaine", "Gallagher", "Holmes",    "Iverson",  "Jovanović",
    "Kowalski", "Laurent",  "Muñoz",    "Nakamura",  "O'Brien",   "Pryce",    "Rasmussen",
    "Šimek",    "Tanaka",   "Valdés",   "Walsh",     "Yilmaz",    "Žukauskas"};
// UTF-8 here, like the last names; AddResources and AddFamilies convert a name as they draw it.
constexpr std::array<std::string_view, 48> kFirstNames = {
    "Ada",     "Benjamin", "Chloé",  "Daniel", "Elena", "Felix",  "Grace",  "Henry",
    "Isla",    "Jack",     "Karen",  "Liam",   "Maya",  "Noah",   "Olivia", "Peter",
    "Quentin", "Rose",     "Samuel", "Tessa",  "Uma",   "Victor", "Wendy",  "Xavier",
    "Yara",    "Zoë",      "Amelia", "Bruno",  "Clara", "Dmitri", "Eva",    "François",
    "Gemma",   "Hugo",     "Ingrid", "José",   "Kai",   "Lena",   "Marco",  "Nina",
    "Oscar",   "Paula",    "Renée",  "Stefan", "Theo",  "Ulla",   "Vera",   "William"};

// The position plus one becomes the definition number. AddFamilies draws billing types 1 to 8 by
// fixed arithmetic, so the length of this list and that formula must change together.
constexpr std::array<std::string_view, 8> kBillingTypes = {
    "Standard",    "Insurance Only", "Cash Patient",    "Collections",
    "Family Plan", "Employee",       "Senior Discount", "No Statements"};
// Pay-class 1 sub-types (definition type 6) and pay-class 2 sub-types (type 9); some begin
// with the sign the suite uses to mark the direction of the transaction.
constexpr std::array<std::string_view, 10> kPaymentTypes = {"Cash",
                                                            "Check",
                                                            "Credit Card",
                                                            "Debit Card",
                                                            "-Refund",
                                                            "+Returned Check",
                                                            "Electronic Transfer",
                                                            "Money Order",
                                                            "-Overpayment Refund",
                                                            "Gift Card"};
// Order matters here too: numbers 3 and 6 begin with '+', and MakeLedger turns those into positive
// amounts. Each text must be non-empty, as its first character is read there.
constexpr std::array<std::string_view, 8> kAdjustmentTypes = {
    "Professional Courtesy", "-Write Off",     "+Debit Adjustment",
    "Senior Discount",       "-Bad Debt",      "+Collection Fee",
    "Insurance Adjustment",  "Family Discount"};

// AddPlans converts these names, so they may hold accented letters.
constexpr std::array<std::string_view, 12> kInsurers = {
    "Lakeshore Mutual",    "Cedar Benefit",  "Granite Health", "Northfield Dental",
    "Bluewater Assurance", "Summit Care",    "Harbor Group",   "Prairie Union",
    "Redwood Life",        "Meridian Trust", "Caisse Société", "Orchard Plan"};
// Joined to the plan name without conversion, so these must stay ASCII.
constexpr std::array<std::string_view, 6> kPlanKinds = {"PPO",   "HMO",     "Indemnity",
                                                        "Basic", "Premier", "Employer Group"};

// Code families: prefix, tooth scheme, fee range in whole units, phrases.
struct CodeFamily {
    // Must differ between families: each family numbers its codes from the same start, so a shared
    // prefix would give two codes the same text.
    std::string_view prefix;
    // Copied to each code, where MakeProcedure uses it to choose which tooth field to fill and
    // from what range.
    std::uint8_t scheme;
    // Adds a surface text to procedures, but only has an effect with scheme 1.
    bool restorative;
    // Both ends are included; AddCodes turns them into hundredths.
    std::int32_t minFee, maxFee;
    // Fill all four places: one left out would be an empty text that Pick can still choose.
    std::array<std::string_view, 4> phrases;
};
// Families are drawn with equal chance, so adding a row thins out the others and changes the codes
// a seed produces.
constexpr std::array<CodeFamily, 10> kCodeFamilies = {{
    {"DX",
     0,
     false,
     25,
     120,
     {"Periodic oral evaluation", "Comprehensive evaluation", "Panoramic image",
      "Bitewings, four images"}},
    {"PV",
     0,
     false,
     30,
     150,
     {"Adult prophylaxis", "Child prophylaxis", "Fluoride varnish", "Oral hygiene instruction"}},
    {"SE",
     1,
     false,
     35,
     80,
     {"Sealant", "Preventive resin restoration", "Space maintainer check",
      "Desensitizing medicament"}},
    {"RS",
     1,
     true,
     90,
     400,
     {"Amalgam restoration", "Composite restoration", "Crown buildup", "Porcelain crown"}},
    {"EN",
     1,
     false,
     300,
     1400,
     {"Pulpotomy", "Root canal, anterior", "Root canal, molar", "Apicoectomy"}},
    {"PE",
     2,
     false,
     150,
     900,
     {"Scaling and root planing", "Gingivectomy", "Periodontal maintenance", "Osseous surgery"}},
    {"PR",
     3,
     false,
     600,
     2500,
     {"Complete denture", "Partial denture", "Denture reline", "Denture repair"}},
    {"OS",
     1,
     false,
     120,
     800,
     {"Extraction, erupted tooth", "Surgical extraction", "Impacted tooth removal",
      "Alveoloplasty"}},
    {"OR",
     3,
     false,
     200,
     2500,
     {"Orthodontic treatment", "Retainer", "Appliance adjustment", "Orthodontic records"}},
    {"AJ",
     4,
     false,
     40,
     300,
     {"Palliative treatment", "Occlusal adjustment", "Local anesthesia", "Consultation"}},
}};
// The empty first text is a real choice that leaves the phrase as it is, about one time in six.
constexpr std::array<std::string_view, 6> kQualifiers = {
    "", ", primary", ", permanent", ", per unit", ", limited", ", each additional"};

// The literals are UTF-8 but the model holds Windows-1252, so texts that may go beyond ASCII pass
// through here on their way in.
std::string Cp(std::string_view utf8) {
    return Utf8ToCp1252(utf8).bytes;
}

// The list must not be empty. The view returned points at the text the list refers to, here string
// literals, so it stays valid after the call.
template <typename List>
std::string_view Pick(Random& random, const List& list) {
    return list[random.Below(static_cast<std::uint32_t>(list.size()))];
}

// The seats are fixed; only names, initials and identity numbers are drawn. The log generator
// later sorts these resources into its pools by kind, inactive flag and class.
void AddResources(PracticeModel& model, Random& random) {
    // id, kind, class, inactive, fee schedule (number - 1; -1 none), title
    struct Seat {
        // Goes into LogEntry::providerId, so keep it to 1..4 characters.
        std::string_view id;
        // Kind 1 marks the seats that log entries may name as provider, and among them class 1
        // makes a hygienist. Kind 3 is a room.
        std::uint8_t kind, providerClass, inactive;
        // For example, the 3 of HYG2 means schedule number 4 in the list BuildPractice sets.
        std::int16_t feeSchedule;
        std::string_view title;
    };
    // Five active seats of kind 1 and class 0 form the dentist pool. At least one must remain, as
    // PickProvider draws from that pool without checking that it is filled.
    constexpr std::array<Seat, 20> kSeats = {{
        {"DDS1", 1, 0, 0, 0, "DDS"},          {"DDS2", 1, 0, 0, 0, "DDS"},
        {"DMD", 1, 0, 0, 1, "DMD"},           {"ORTH", 1, 0, 0, 2, "Orthodontist"},
        {"PERI", 1, 0, 0, 0, "Periodontist"}, {"AB", 1, 0, 1, 0, "DDS"},
        {"OLD1", 1, 0, 1, -1, "DDS"},         {"HYG1", 1, 1, 0, 0, "RDH"},
        {"HYG2", 1, 1, 0, 3, "RDH"},          {"HYG3", 1, 1, 1, 0, "RDH"},
        {"FD1", 2, 0, 0, 0, "Front Desk"},    {"FD2", 2, 0, 0, 0, "Front Desk"},
        {"BILL", 2, 0, 0, 0, "Billing"},      {"MGR", 2, 0, 0, 0, "Office Manager"},
        {"ASST", 2, 1, 0, 0, "Assistant"},    {"TEMP", 2, 0, 1, 0, "Assistant"},
        {"OP1", 3, 0, 0, 0, "Operatory 1"},   {"OP2", 3, 0, 0, 0, "Operatory 2"},
        {"OP3", 3, 0, 0, 0, "Hygiene Room"},  {"OP4", 3, 1, 0, 0, "Surgery Suite"},
    }};
    for (const Seat& seat : kSeats) {
        ResourceModel resource;
        resource.kind = seat.kind;
        resource.id = seat.id;
        resource.feeSchedule = seat.feeSchedule;
        resource.providerClass = seat.providerClass;
        resource.inactive = seat.inactive;
        resource.title = seat.title;
        // Rooms get neither a person's name nor a number.
        if (seat.kind != 3) {
            resource.lastName = Cp(Pick(random, kLastNames));
            resource.firstName = Cp(Pick(random, kFirstNames));
            resource.middleInitial = std::string(1, static_cast<char>('A' + random.Below(26)));
            // Most national provider numbers have ten digits; a few older ones do not.
            const int digits = seat.kind == 1 && random.PerMille(800) ? 10 : random.Between(8, 11);
            // Providers get ten digits eight times in ten; the other providers and all staff draw
            // a length of 8 to 11. The number is built as text, so leading zeros stay.
            for (int i = 0; i < digits; ++i) {
                resource.idNumber += static_cast<char>('0' + random.Below(10));
            }
        }
        model.resources.push_back(std::move(resource));
    }
}

void AddCodes(PracticeModel& model, Random& random, std::int32_t count) {
    // One counter per family, so the numbers of a family run on without gaps however the families
    // are mixed.
    std::array<int, kCodeFamilies.size()> serial{};
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t familyIndex = random.Below(kCodeFamilies.size());
        const CodeFamily& family = kCodeFamilies[familyIndex];
        CodeModel code;
        // Ids count from 1 in list order, so the code with id n sits at index n - 1.
        code.codeId = i + 1;
        // The first RS code is RS1000, the next RS1003. With 2000 codes the number stays at four
        // digits even if one family took them all, since the last would be 6997.
        code.codeText =
            std::string(family.prefix) + std::to_string(1000 + 3 * serial[familyIndex]++);
        code.description =
            std::string(Pick(random, family.phrases)) + std::string(Pick(random, kQualifiers));
        code.toothScheme = family.scheme;
        code.toothInfo2 = static_cast<std::uint8_t>(random.Below(3));
        // In hundredths, ending in a multiple of 5: for the RS family, 9000 to 40095.
        code.fee = random.Between(family.minFee, family.maxFee) * 100 + 5 * random.Between(0, 19);
        code.restorative = family.restorative;
        model.codes.push_back(std::move(code));
    }
}

void AddDefinitions(PracticeModel& model) {
    // Numbers the texts of one type from 1 and returns the last number, which is also their count.
    // The 8-bit counter limits a list to 255 texts.
    const auto add = [&](std::uint8_t type, const auto& texts) {
        std::uint8_t number = 0;
        for (const std::string_view text : texts) {
            model.definitions.push_back({type, ++number, Cp(text)});
        }
        return number;
    };
    add(1, kBillingTypes);
    // The counts are kept because MakeLedger draws sub-types from 1 up to them and uses count + 1
    // for a removed definition. A text added later under type 6 or 9 without raising its count
    // would break that.
    model.paymentTypes = add(6, kPaymentTypes);
    model.adjustmentTypes = add(9, kAdjustmentTypes);
}

void AddPlans(PracticeModel& model, Random& random, std::int32_t patients) {
    // Never below 20, which gives PlanIdFor a range to draw from; 5500 patients give 25 plans.
    const std::int32_t count = 20 + patients / 1000;
    for (std::int32_t i = 0; i < count; ++i) {
        model.plans.push_back({i + 1, Cp(Pick(random, kInsurers)) + " " +
                                          std::string(Pick(random, kPlanKinds)) + " " +
                                          std::to_string(100 * random.Between(1, 20))});
    }
}

// Needs at least one plan. Of 1000 rolls, 20 give no plan, 15 a negative id, 10 an id past the
// end, and the other 955 a real plan. With 25 plans, a roll of 40 gives an id from 26 to 75.
std::int32_t PlanIdFor(Random& random, std::int32_t plans) {
    const std::uint32_t roll = random.Below(1000);
    if (roll < 20) {
        return 0;  // coverage entered without its plan
    }
    if (roll < 35) {
        return -random.Between(1, 9);  // a placeholder the suite writes for removed plans
    }
    if (roll < 45) {
        return plans + random.Between(1, 50);  // a plan since deleted
    }
    return random.Between(1, plans);
}

// Gives out patient ids 1 to patients without gaps, family by family. The first member is the
// guarantor of all, including themselves, and holds the family's single account. Plans must
// already be in the model.
void AddFamilies(PracticeModel& model, Random& random, std::int32_t patients) {
    const std::int32_t plans = static_cast<std::int32_t>(model.plans.size());
    // Family sizes 1-5, weighted so that there are about 2.5 patients per guarantor.
    constexpr std::array<std::uint32_t, 5> kSizeWeights = {300, 250, 200, 150, 100};
    std::int32_t nextId = 1;
    while (nextId <= patients) {
        std::uint32_t roll = random.Below(1000);
        std::int32_t size = 1;
        // A roll of 600 loses 300, then 250, and the 50 left is below 200, so the size is 3. The
        // weights must add up to 1000, or a high roll would run off the end with size 6.
        for (std::size_t i = 0; i < kSizeWeights.size(); ++i, ++size) {
            if (roll < kSizeWeights[i]) {
                break;
            }
            roll -= kSizeWeights[i];
        }
        // Cuts the last family so that the ids end exactly at the wanted count: with 100 patients
        // and next id 99, at most 2 members fit.
        size = std::min(size, patients - nextId + 1);
        const std::int32_t guarantor = nextId;
        const std::string family = Cp(Pick(random, kLastNames));
        const std::uint32_t billingRoll = random.Below(100);
        // Sixty in a hundred accounts get type 1 and fifteen type 2. Rolls 75 to 99 spread over
        // types 3 to 8; 75, for example, gives 3 + 3 = 6.
        model.accounts.push_back(
            {guarantor, static_cast<std::uint8_t>(billingRoll < 60   ? 1
                                                  : billingRoll < 75 ? 2
                                                                     : 3 + billingRoll % 6)});
        // Drawn once for the whole family; each member of an insured family then has a 95 percent
        // chance, so about 68 percent of all patients are covered.
        const bool insured = random.PerMille(720);
        for (std::int32_t member = 0; member < size; ++member, ++nextId) {
            PatientModel patient;
            patient.patientId = nextId;
            patient.guarantorId = guarantor;
            // A few members keep a name of their own.
            patient.lastName = random.PerMille(900) ? family : Cp(Pick(random, kLastNames));
            patient.firstName = Cp(Pick(random, kFirstNames));
            if (random.PerMille(700)) {
                patient.middleInitial = std::string(1, static_cast<char>('A' + random.Below(26)));
            }
            if (insured && random.PerMille(950)) {
                CoverageModel primary;
                // The id is the position the coverage is about to take, counted from 1, so it must
                // be worked out before the push.
                primary.coverageId = static_cast<std::int32_t>(model.coverages.size()) + 1;
                primary.planId = PlanIdFor(random, plans);
                patient.coverageId = primary.coverageId;
                const std::uint32_t secondaryRoll = random.Below(1000);
                model.coverages.push_back(primary);
                if (secondaryRoll < 120) {
                    CoverageModel secondary;
                    secondary.coverageId = static_cast<std::int32_t>(model.coverages.size()) + 1;
                    secondary.planId = PlanIdFor(random, plans);
                    // Must come before the second push: back() is still the primary here, and
                    // would be the secondary afterwards.
                    model.coverages.back().secondaryCoverageId = secondary.coverageId;
                    model.coverages.push_back(secondary);
                } else if (secondaryRoll < 135) {
                    // Coverage ids start at 1, so -1 is a link that names no coverage.
                    model.coverages.back().secondaryCoverageId = -1;
                }
            }
            model.patients.push_back(std::move(patient));
        }
    }
}

}  // namespace

// Zero or less means the count is derived from the log: 1,000,000 entries give 50,000 patients,
// and 100 entries give the minimum of 10.
std::int32_t PatientCount(const PracticeOptions& options) {
    if (options.patients > 0) {
        return options.patients;
    }
    return static_cast<std::int32_t>(std::max<std::int64_t>(10, options.logRecords / 20));
}

// Zero or less derives one code per 50 entries within limits: 500 entries would give 10 and are
// raised to 20, and from 100,000 entries on it stays at 2000.
std::int32_t CodeCount(const PracticeOptions& options) {
    if (options.codes > 0) {
        return options.codes;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(options.logRecords / 50, 20, 2000));
}

// One random stream runs through the steps, so their order is part of the result for a given seed.
// AddPlans must also come before AddFamilies, which draws plan ids from the number of plans
// present.
PracticeModel BuildPractice(const PracticeOptions& options) {
    PracticeModel model;
    Random random(options.seed);
    AddResources(model, random);
    AddCodes(model, random, CodeCount(options));
    AddDefinitions(model);
    AddPlans(model, random, PatientCount(options));
    AddFamilies(model, random, PatientCount(options));
    // Numbered 1 to 4 in order; the seats refer to them by number minus one.
    model.feeSchedules = {{1, "Regular"}, {2, "PPO"}, {3, "Public"}, {4, "Staff"}};
    return model;
}

}  // namespace dbtool
