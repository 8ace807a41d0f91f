#pragma once

#include "brenvik/package/qorencryption.h"

#include <memory>

namespace brenvik::package {

class IDES : public virtual ISymmetricAlgorithm
{
};

// DES of FIPS 46-3 on 64-bit blocks with a 64-bit key whose parity bits are ignored.
class TDES : public TSymmetricAlgorithmBase, public IDES
{
public:
    TDES();

protected:
    void EncryptBlock(std::uint8_t *block) override;
    void DecryptBlock(std::uint8_t *block) override;

private:
    void Transform(std::uint8_t *block, bool decrypt);
};

std::shared_ptr<IDES> CreateDES();

} // namespace brenvik::package
