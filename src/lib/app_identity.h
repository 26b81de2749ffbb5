// The program's name, version and identifier.
#ifndef PDV_LIB_APP_IDENTITY_H_
#define PDV_LIB_APP_IDENTITY_H_

namespace pdv {

inline constexpr char kProductName[] = "PDV Tarvo";
inline constexpr char kVersion[] = "0.2.13";
// Names the data folder and keys the single-instance guard.
inline constexpr char kAppIdentifier[] = "com.tarvo.pdv";

}  // namespace pdv

#endif  // PDV_LIB_APP_IDENTITY_H_
