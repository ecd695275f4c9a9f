// rm-account-sql PASSWORD_FILE OUTPUT_SQL
//
// Reads the initial administrator password from PASSWORD_FILE (its whole content; one trailing
// line break is dropped) and writes OUTPUT_SQL: one insert of the account `admin`, role
// "Administrator", whose UserPsw is the Argon2id hash string of the password. The password is
// read from a file rather than the command line so that it never shows in the process list.
//
// The hash uses the parameters of the station's own password helper (src/store/password.cpp):
// crypto_pwhash_str with the interactive limits. The store's tests verify the shipped account
// through that helper, so a difference between the two shows there.

#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Doubles single quotes: the hash alphabet has none, but the output must stay valid SQL whatever
// the library returns.
std::string sqlQuoted(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: rm-account-sql PASSWORD_FILE OUTPUT_SQL\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "rm-account-sql: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string password((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!password.empty() && password.back() == '\n')
        password.pop_back();
    if (!password.empty() && password.back() == '\r')
        password.pop_back();

    // The log-on trims what is typed, so a password that is empty or starts or ends with white
    // space could never be entered.
    if (password.empty() || isBlank(password.front()) || isBlank(password.back())) {
        std::cerr << "rm-account-sql: RM_ADMIN_PASSWORD must not be empty and must not begin or "
                     "end with white space\n";
        return 1;
    }

    if (sodium_init() < 0) {
        std::cerr << "rm-account-sql: libsodium cannot be initialised\n";
        return 1;
    }
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        std::cerr << "rm-account-sql: hashing the password failed (out of memory)\n";
        return 1;
    }
    sodium_memzero(password.data(), password.size());

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "-- The initial account. Generated at build time; do not edit.\n"
           "INSERT INTO Tab_User (UserName, TrueName, PopeName, Telephone, Email, UserPsw)\n"
           "VALUES ('admin', 'Administrator', 'Administrator', '', '', "
        << sqlQuoted(hash) << ");\n";
    out.close();
    if (!out) {
        std::cerr << "rm-account-sql: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
