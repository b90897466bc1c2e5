// Name-based UUIDs (RFC 4122 version 5): the same name always gives the same UUID,
// so a style converted twice keeps its identity in the programs that import it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

using Sha1Digest = std::array<std::uint8_t, 20>;
// SHA-1 (FIPS 180-4) of the bytes. Not for security: for identities derived from names.
Sha1Digest sha1(std::string_view bytes);

using Uuid = std::array<std::uint8_t, 16>;
// The version-5 UUID of name in the given namespace.
Uuid name_uuid(const Uuid& name_space, std::string_view name);
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", hexadecimal digits in upper case.
std::string uuid_text(const Uuid& uuid);

}  // namespace sorvane
