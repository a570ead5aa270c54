// libsodium's Argon2id strings: "$argon2id$v=19$m=KiB,t=passes,p=lanes$salt$hash".
#include "password_hash.h"

#include <sodium.h>
#include <strings.h>

#include <algorithm>

#include "corvane/profile.h"

namespace corvane::detail {
namespace {

// memLimit is in bytes, as libsodium takes it, while the m= field of a hash string is in KiB.
struct HashCost {
    unsigned long long opsLimit;
    std::size_t memLimit;
};

// Names are compared without regard to case; a missing, empty or unknown setting means
// interactive. The profile is asked at each call, so no cost is kept here.
HashCost ConfiguredHashCost() {
    const std::string cost = ProfileValue("SIGNON", "HashCost").value_or("interactive");
    if (strcasecmp(cost.c_str(), "min") == 0) {
        return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    }
    if (strcasecmp(cost.c_str(), "moderate") == 0) {
        return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
    }
    if (strcasecmp(cost.c_str(), "sensitive") == 0) {
        return {crypto_pwhash_OPSLIMIT_SENSITIVE, crypto_pwhash_MEMLIMIT_SENSITIVE};
    }
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

// A 16-byte salt and a 32-byte hash of zeros, in the unpadded Base64 of the strings.
const std::string kZeroSaltAndHash = std::string(22, 'A') + "$" + std::string(43, 'A');

}  // namespace

// sodium_init returns 1 when the library is already running, so only a negative result is a
// failure and repeated calls do no harm.
void RequireSodium() {
    if (sodium_init() < 0) {
        throw UsersFileError("the password library cannot start");
    }
}

std::string HashPassword(std::string_view password) {
    RequireSodium();
    const HashCost cost = ConfiguredHashCost();
    char hash[crypto_pwhash_STRBYTES];
    // libsodium draws a new salt each time, so the same password gives a different string at every
    // call. The result is zero-terminated text that carries its own salt and costs.
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), cost.opsLimit, cost.memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw UsersFileError("not enough memory to hash the password");
    }
    return hash;
}

bool WellFormedHash(const std::string& hash) {
    // Fails (-1) only for a string it cannot decode; the limits only decide 0 or 1.
    return crypto_pwhash_str_needs_rehash(hash.c_str(), crypto_pwhash_OPSLIMIT_MIN,
                                          crypto_pwhash_MEMLIMIT_MIN) != -1;
}

// Copies the algorithm, version and costs of the first well-formed hash, passing over entries that
// cannot be decoded, and puts a fixed salt and hash behind them.
std::string StandInHash(const std::vector<StoredUser>& users) {
    const auto model = std::find_if(users.begin(), users.end(), [](const StoredUser& user) {
        return WellFormedHash(user.hash);
    });
    if (model != users.end()) {
        // Everything up to the fourth '$': the algorithm, version and costs.
        std::size_t end = std::string::npos;
        // In "$argon2id$v=19$m=65536,t=2,p=1$..." the signs are found at 0, 9, 14 and 30, so the
        // first 31 characters are kept. The break is needed because npos + 1 wraps to 0 and the
        // search would start over.
        for (std::size_t i = 0, from = 0; i < 4; ++i, from = end + 1) {
            end = model->hash.find('$', from);
            if (end == std::string::npos) {
                break;
            }
        }
        if (end != std::string::npos) {
            return model->hash.substr(0, end + 1) + kZeroSaltAndHash;
        }
    }
    const HashCost cost = ConfiguredHashCost();
    // The limit is turned from bytes into KiB: 67108864 becomes m=65536. One lane, as libsodium
    // itself writes.
    return "$argon2id$v=19$m=" + std::to_string(cost.memLimit / 1024) +
           ",t=" + std::to_string(cost.opsLimit) + ",p=1$" + kZeroSaltAndHash;
}

}  // namespace corvane::detail
