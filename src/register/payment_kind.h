// The payment kind of a register: pension (บำนาญ) or gratuity (บำเหน็จ). BSala.m01 and the
// register conversion store it as "1" and "2"; the codes are turned into the kind and back only
// here.
#pragma once

#include <optional>
#include <string_view>

namespace kelvara::registers {

enum class PaymentKind { Pension, Gratuity };

// The stored code of a kind: "1" pension, "2" gratuity.
constexpr std::string_view payment_kind_code(PaymentKind kind) {
    return kind == PaymentKind::Pension ? "1" : "2";
}

// The kind a stored code stands for; std::nullopt for any other code.
constexpr std::optional<PaymentKind> payment_kind_of(std::string_view code) {
    if (code == "1") return PaymentKind::Pension;
    if (code == "2") return PaymentKind::Gratuity;
    return std::nullopt;
}

}  // namespace kelvara::registers
