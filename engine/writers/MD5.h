// MD5 message digest (RFC 1321), used for ICC profile IDs.
#ifndef OSTREL_ENGINE_MD5_H
#define OSTREL_ENGINE_MD5_H

#include <cstddef>
#include <cstdint>

struct MD5_CTX {
    uint32_t state[4];
    uint64_t bitCount;
    unsigned char buffer[64];
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, size_t length);
void MD5Final(unsigned char digest[16], MD5_CTX* context);

#endif // OSTREL_ENGINE_MD5_H
