/*
 * Raises a positive base to a power as 2^(exponent * log2(base)), using a table and a short
 * polynomial for the logarithm and another pair for the exponential. approximate does this
 * arithmetic, and fastPath accepts its result only when the error cannot change which float it
 * rounds to. PowAsFloat and ExpLogAsFloat try that path first and otherwise call libm, each with
 * its own formula, while PowAsFloatFast leaves the fallback to its caller. PowApprox hands out the
 * double itself with an error bound. The tables, polynomials, domain and guard distance depend on
 * one another through the error analysis below, so changing one means redoing that analysis. The
 * only shared data is constant.
 */
#include "FastPow.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Error bounds in units of 2^-53, relative unless said otherwise; u stands
// for exponent * log2(base), computed as exponent * ((k + T) + p) with
// base = 2^k z, T = log2(c) and p = log2(z/c) = log2(1 + r).
// - p: r carries 2 roundings (1/c and the product), the polynomial 20.64
//   (coefficients rounded), its evaluation 3.01: 25.7 of p.
// - T, k + T and the last sum 1 each. As |T|, |k + T| <= |log2(base)| + |p|
//   and |p| <= |log2(base)|, log2(base) is within 30.7 |log2(base)|
//   absolute, and with the product u within 31.7 |u|: ln2 * 31.7 = 21.97 |u|
//   relative in 2^u.
// - 2^u: the polynomial 315.51, the table value and the last sum 1 each,
//   the rest 0.01.
// So PowApprox is within 21.97 |u| + 317.5; the polynomials' errors are
// sampled maxima, so 24 |u| + 330 is used: at most 3390 on the fast path's
// domain |u| <= 127.51. The libm results are taken as within 2 ulps per call
// (glibc documents less than 1): pow 4; exp 4, log 4 |exponent * log(base)|
// and the product 1 |...|, at most 5 * 88.4 + 4 = 446. Both formulas are
// thus within 3836 of the approximation.

namespace {

// base = 2^k z with z in [0.70703125, 1.4140625), found by subtracting the
// bits of the lower end, cut into 256 intervals of equal bit width (2^-9
// below 1, 2^-8 above): a centre c with few bits (so z - c is exact), 1/c
// and log2(c). The intervals next to 1 use c = 1, so bases near 1 reduce
// exactly.
const uint64_t kLogOffsetBits = 0x3fe6a00000000000ULL;
// The three values for one interval sit together because every evaluation needs all of them for
// the same index. They must describe the same centre exactly: the logarithm is rebuilt as k +
// log2Centre + log2(z / centre), so a mismatch between fields shifts every result of that
// interval.
struct LogInterval {
    // Usually the middle of the interval, which keeps z - centre to at most half a width. For
    // example, the interval from 0.75 to 0.751953125 has the centre 0.7509765625.
    double centre;
    // Stored so that the reduction multiplies instead of divides. It is rounded, but that error is
    // relative to the small r and so hardly reaches the whole logarithm.
    double inverse;
    // Zero where the centre is 1, so that for bases near 1 the whole logarithm comes from the
    // polynomial and keeps its relative accuracy.
    double log2Centre;
};
// The index is the top eight bits of a significand's distance from kLogOffsetBits, so entry 0
// starts at 0.70703125, entry 22 at 0.75 and entry 150 at exactly 1. Entries 149 and 150 are equal
// on purpose: both use centre 1, which lies at an end of each interval and not in its middle. That
// is why r reaches from -2^-9 up to 2^-8 and the logarithm's polynomial is fitted on that lopsided
// range. Moving kLogOffsetBits would renumber all the entries.
const LogInterval kLogIntervals[256] = {
    {0x1.6a80000000000p-1, 0x1.6993f349cc726p+0, -0x1.fe1e649bb6335p-2},
    {0x1.6b80000000000p-1, 0x1.68954dd2390bap+0, -0x1.fa0c8937e7d5dp-2},
    {0x1.6c80000000000p-1, 0x1.67980e0bf08c7p+0, -0x1.f5fd8a9063e35p-2},
    {0x1.6d80000000000p-1, 0x1.669c31075ab40p+0, -0x1.f1f164a15389ap-2},
    {0x1.6e80000000000p-1, 0x1.65a1b3dd13357p+0, -0x1.ede8136f4cbf1p-2},
    {0x1.6f80000000000p-1, 0x1.64a893adcd25fp+0, -0x1.e9e193073ac06p-2},
    {0x1.7080000000000p-1, 0x1.63b0cda236e1cp+0, -0x1.e5dddf7e46e0ap-2},
    {0x1.7180000000000p-1, 0x1.62ba5eeade65ep+0, -0x1.e1dcf4f1c1a9ep-2},
    {0x1.7280000000000p-1, 0x1.61c544c0161c5p+0, -0x1.dddecf870c4c1p-2},
    {0x1.7380000000000p-1, 0x1.60d17c61da198p+0, -0x1.d9e36b6b825b1p-2},
    {0x1.7480000000000p-1, 0x1.5fdf0317b5c6fp+0, -0x1.d5eac4d463d7ep-2},
    {0x1.7580000000000p-1, 0x1.5eedd630a9fb3p+0, -0x1.d1f4d7febf868p-2},
    {0x1.7680000000000p-1, 0x1.5dfdf303137b6p+0, -0x1.ce01a12f5d8d1p-2},
    {0x1.7780000000000p-1, 0x1.5d0f56ec91e57p+0, -0x1.ca111cb2aa5c5p-2},
    {0x1.7880000000000p-1, 0x1.5c21ff51ef005p+0, -0x1.c62346dca1dfep-2},
    {0x1.7980000000000p-1, 0x1.5b35e99f06714p+0, -0x1.c2381c08baf4fp-2},
    {0x1.7a80000000000p-1, 0x1.5a4b1346add2bp+0, -0x1.be4f9899d326ep-2},
    {0x1.7b80000000000p-1, 0x1.596179c29d2cep+0, -0x1.ba69b8fa1ab02p-2},
    {0x1.7c80000000000p-1, 0x1.58791a9357ccep+0, -0x1.b686799b00be3p-2},
    {0x1.7d80000000000p-1, 0x1.5791f34015792p+0, -0x1.b2a5d6f51ff83p-2},
    {0x1.7e80000000000p-1, 0x1.56ac0156ac015p+0, -0x1.aec7cd882b46cp-2},
    {0x1.7f80000000000p-1, 0x1.55c7426b79286p+0, -0x1.aaec59dadadbep-2},
    {0x1.8080000000000p-1, 0x1.54e3b4194ce66p+0, -0x1.a713787ad97a5p-2},
    {0x1.8180000000000p-1, 0x1.5401540154015p+0, -0x1.a33d25fcb1facp-2},
    {0x1.8280000000000p-1, 0x1.53201fcb02fb1p+0, -0x1.9f695efbbd0efp-2},
    {0x1.8380000000000p-1, 0x1.5240152401524p+0, -0x1.9b98201a0f405p-2},
    {0x1.8480000000000p-1, 0x1.516131c015161p+0, -0x1.97c96600672adp-2},
    {0x1.8580000000000p-1, 0x1.508373590ec9cp+0, -0x1.93fd2d5e1bf1dp-2},
    {0x1.8680000000000p-1, 0x1.4fa6d7aeb597cp+0, -0x1.903372e90bee4p-2},
    {0x1.8780000000000p-1, 0x1.4ecb5c86b3d24p+0, -0x1.8c6c335d8b966p-2},
    {0x1.8880000000000p-1, 0x1.4df0ffac83c01p+0, -0x1.88a76b7e549c6p-2},
    {0x1.8980000000000p-1, 0x1.4d17bef15cb4ep+0, -0x1.84e5181475449p-2},
    {0x1.8a80000000000p-1, 0x1.4c3f982c20723p+0, -0x1.812535ef3ff19p-2},
    {0x1.8b80000000000p-1, 0x1.4b68893948d1cp+0, -0x1.7d67c1e43ae5cp-2},
    {0x1.8c80000000000p-1, 0x1.4a928ffad5b5cp+0, -0x1.79acb8cf10390p-2},
    {0x1.8d80000000000p-1, 0x1.49bdaa583b401p+0, -0x1.75f417917e02cp-2},
    {0x1.8e80000000000p-1, 0x1.48e9d63e504d1p+0, -0x1.723ddb1346b65p-2},
    {0x1.8f80000000000p-1, 0x1.4817119f3d325p+0, -0x1.6e8a004221b1fp-2},
    {0x1.9080000000000p-1, 0x1.47455a726abf2p+0, -0x1.6ad88411abfeap-2},
    {0x1.9180000000000p-1, 0x1.4674aeb4717e9p+0, -0x1.6729637b59418p-2},
    {0x1.9280000000000p-1, 0x1.45a50c670938fp+0, -0x1.637c9b7e64dc2p-2},
    {0x1.9380000000000p-1, 0x1.44d67190f8b43p+0, -0x1.5fd2291fc33cfp-2},
    {0x1.9480000000000p-1, 0x1.4408dc3e05b22p+0, -0x1.5c2a096a135dcp-2},
    {0x1.9580000000000p-1, 0x1.433c4a7ee52b4p+0, -0x1.5884396d90702p-2},
    {0x1.9680000000000p-1, 0x1.4270ba692bc4dp+0, -0x1.54e0b64003b70p-2},
    {0x1.9780000000000p-1, 0x1.41a62a173e821p+0, -0x1.513f7cfcb68cep-2},
    {0x1.9880000000000p-1, 0x1.40dc97a843ae8p+0, -0x1.4da08ac46495ap-2},
    {0x1.9980000000000p-1, 0x1.4014014014014p+0, -0x1.4a03dcbd2e1bep-2},
    {0x1.9a80000000000p-1, 0x1.3f4c65072bf74p+0, -0x1.466970128a987p-2},
    {0x1.9b80000000000p-1, 0x1.3e85c12a9d651p+0, -0x1.42d141f53b646p-2},
    {0x1.9c80000000000p-1, 0x1.3dc013dc013dcp+0, -0x1.3f3b4f9b3e939p-2},
    {0x1.9d80000000000p-1, 0x1.3cfb5b51698ebp+0, -0x1.3ba7963fc1f8fp-2},
    {0x1.9e80000000000p-1, 0x1.3c3795c553afbp+0, -0x1.3816132316520p-2},
    {0x1.9f80000000000p-1, 0x1.3b74c1769aa5cp+0, -0x1.3486c38aa29a8p-2},
    {0x1.a080000000000p-1, 0x1.3ab2dca869b81p+0, -0x1.30f9a4c0d786dp-2},
    {0x1.a180000000000p-1, 0x1.39f1e5a22f36ep+0, -0x1.2d6eb4152324fp-2},
    {0x1.a280000000000p-1, 0x1.3931daaf8f721p+0, -0x1.29e5eedbe4a35p-2},
    {0x1.a380000000000p-1, 0x1.3872ba2057e04p+0, -0x1.265f526e603cbp-2},
    {0x1.a480000000000p-1, 0x1.37b4824872744p+0, -0x1.22dadc2ab3497p-2},
    {0x1.a580000000000p-1, 0x1.36f7317fd9212p+0, -0x1.1f588973c8747p-2},
    {0x1.a680000000000p-1, 0x1.363ac622898b1p+0, -0x1.1bd857b14c146p-2},
    {0x1.a780000000000p-1, 0x1.357f3e9078e5bp+0, -0x1.185a444fa0a7bp-2},
    {0x1.a880000000000p-1, 0x1.34c4992d87fd9p+0, -0x1.14de4cbfd373ep-2},
    {0x1.a980000000000p-1, 0x1.340ad461776d3p+0, -0x1.11646e7791469p-2},
    {0x1.aa80000000000p-1, 0x1.3351ee97dbfc6p+0, -0x1.0deca6f11b58bp-2},
    {0x1.ab80000000000p-1, 0x1.3299e6401329ap+0, -0x1.0a76f3ab3c52cp-2},
    {0x1.ac80000000000p-1, 0x1.31e2b9cd37dc2p+0, -0x1.070352293d724p-2},
    {0x1.ad80000000000p-1, 0x1.312c67b6173eep+0, -0x1.0391bff2dbcf3p-2},
    {0x1.ae80000000000p-1, 0x1.3076ee7525c2cp+0, -0x1.00223a943dc19p-2},
    {0x1.af80000000000p-1, 0x1.2fc24c8874486p+0, -0x1.f9697f3bd0ccfp-3},
    {0x1.b080000000000p-1, 0x1.2f0e8071a5703p+0, -0x1.f29299496a889p-3},
    {0x1.b180000000000p-1, 0x1.2e5b88b5e3104p+0, -0x1.ebbfbe83901a6p-3},
    {0x1.b280000000000p-1, 0x1.2da963ddd3cfbp+0, -0x1.e4f0ea2509008p-3},
    {0x1.b380000000000p-1, 0x1.2cf8107590e67p+0, -0x1.de26177108d03p-3},
    {0x1.b480000000000p-1, 0x1.2c478d0c9c013p+0, -0x1.d75f41b31b6ddp-3},
    {0x1.b580000000000p-1, 0x1.2b97d835d548ep+0, -0x1.d09c643f117f0p-3},
    {0x1.b680000000000p-1, 0x1.2ae8f087718d0p+0, -0x1.c9dd7a70ed160p-3},
    {0x1.b780000000000p-1, 0x1.2a3ad49af0907p+0, -0x1.c3227facce950p-3},
    {0x1.b880000000000p-1, 0x1.298d830d13780p+0, -0x1.bc6b6f5ee1c9bp-3},
    {0x1.b980000000000p-1, 0x1.28e0fa7dd35a3p+0, -0x1.b5b844fb4b3efp-3},
    {0x1.ba80000000000p-1, 0x1.2835399057efdp+0, -0x1.af08fbfe15c51p-3},
    {0x1.bb80000000000p-1, 0x1.278a3eeaee650p+0, -0x1.a85d8feb202f7p-3},
    {0x1.bc80000000000p-1, 0x1.26e009370049cp+0, -0x1.a1b5fc4e0b465p-3},
    {0x1.bd80000000000p-1, 0x1.263697210aa18p+0, -0x1.9b123cba27ed3p-3},
    {0x1.be80000000000p-1, 0x1.258de75895121p+0, -0x1.94724cca657bep-3},
    {0x1.bf80000000000p-1, 0x1.24e5f89029305p+0, -0x1.8dd62821404a9p-3},
    {0x1.c080000000000p-1, 0x1.243ec97d49eaep+0, -0x1.873dca68b06f4p-3},
    {0x1.c180000000000p-1, 0x1.239858d86b11fp+0, -0x1.80a92f5218accp-3},
    {0x1.c280000000000p-1, 0x1.22f2a55ce8fc5p+0, -0x1.7a18529635926p-3},
    {0x1.c380000000000p-1, 0x1.224dadc900489p+0, -0x1.738b2ff50ccadp-3},
    {0x1.c480000000000p-1, 0x1.21a970ddc5ba7p+0, -0x1.6d01c335dc9b5p-3},
    {0x1.c580000000000p-1, 0x1.2105ed5f1e336p+0, -0x1.667c08270b905p-3},
    {0x1.c680000000000p-1, 0x1.20632213b6c6dp+0, -0x1.5ff9fa9e18595p-3},
    {0x1.c780000000000p-1, 0x1.1fc10dc4fce8bp+0, -0x1.597b967789d12p-3},
    {0x1.c880000000000p-1, 0x1.1f1faf3f16b64p+0, -0x1.5300d796df33ap-3},
    {0x1.c980000000000p-1, 0x1.1e7f0550db594p+0, -0x1.4c89b9e6807f5p-3},
    {0x1.ca80000000000p-1, 0x1.1ddf0ecbcb841p+0, -0x1.46163957af02ep-3},
    {0x1.cb80000000000p-1, 0x1.1d3fca840a074p+0, -0x1.3fa651e276158p-3},
    {0x1.cc80000000000p-1, 0x1.1ca13750547fep+0, -0x1.3939ff859bf9fp-3},
    {0x1.cd80000000000p-1, 0x1.1c035409fc1dfp+0, -0x1.32d13e4692eb7p-3},
    {0x1.ce80000000000p-1, 0x1.1b661f8cde833p+0, -0x1.2c6c0a316a540p-3},
    {0x1.cf80000000000p-1, 0x1.1ac998b75eb90p+0, -0x1.260a5f58c02bdp-3},
    {0x1.d080000000000p-1, 0x1.1a2dbe6a5e3e4p+0, -0x1.1fac39d5b280cp-3},
    {0x1.d180000000000p-1, 0x1.19928f89362b7p+0, -0x1.195195c7d125bp-3},
    {0x1.d280000000000p-1, 0x1.18f80af9b06dcp+0, -0x1.12fa6f550f896p-3},
    {0x1.d380000000000p-1, 0x1.185e2fa401186p+0, -0x1.0ca6c2a9b6b41p-3},
    {0x1.d480000000000p-1, 0x1.17c4fc72bfcb9p+0, -0x1.06568bf8576b3p-3},
    {0x1.d580000000000p-1, 0x1.172c7052e1316p+0, -0x1.0009c779bc7b5p-3},
    {0x1.d680000000000p-1, 0x1.16948a33b08fap+0, -0x1.f380e2d9ba4dfp-4},
    {0x1.d780000000000p-1, 0x1.15fd4906c96f1p+0, -0x1.e6f50c2d9f754p-4},
    {0x1.d880000000000p-1, 0x1.1566abc011567p+0, -0x1.da700385788a2p-4},
    {0x1.d980000000000p-1, 0x1.14d0b155b19aep+0, -0x1.cdf1c1839ee74p-4},
    {0x1.da80000000000p-1, 0x1.143b58c01143bp+0, -0x1.c17a3ed65b23cp-4},
    {0x1.db80000000000p-1, 0x1.13a6a0f9cf01ep+0, -0x1.b5097437cb58ep-4},
    {0x1.dc80000000000p-1, 0x1.131288ffbb3b6p+0, -0x1.a89f5a6dc9accp-4},
    {0x1.dd80000000000p-1, 0x1.127f0fd0d2295p+0, -0x1.9c3bea49d3214p-4},
    {0x1.de80000000000p-1, 0x1.11ec346e36092p+0, -0x1.8fdf1ca8eea6ap-4},
    {0x1.df80000000000p-1, 0x1.1159f5db29606p+0, -0x1.8388ea739470ap-4},
    {0x1.e080000000000p-1, 0x1.10c8531d0952ep+0, -0x1.77394c9d958d5p-4},
    {0x1.e180000000000p-1, 0x1.10374b3b480aap+0, -0x1.6af03c2603bd0p-4},
    {0x1.e280000000000p-1, 0x1.0fa6dd3f67322p+0, -0x1.5eadb217198a3p-4},
    {0x1.e380000000000p-1, 0x1.0f170834f27fap+0, -0x1.5271a78622a0fp-4},
    {0x1.e480000000000p-1, 0x1.0e87cb297a51ep+0, -0x1.463c15936464ep-4},
    {0x1.e580000000000p-1, 0x1.0df9252c8e5e6p+0, -0x1.3a0cf56a06c4bp-4},
    {0x1.e680000000000p-1, 0x1.0d6b154fb86f9p+0, -0x1.2de4403ffd4b3p-4},
    {0x1.e780000000000p-1, 0x1.0cdd9aa677344p+0, -0x1.21c1ef55f06c2p-4},
    {0x1.e880000000000p-1, 0x1.0c50b446391f3p+0, -0x1.15a5fbf7270cep-4},
    {0x1.e980000000000p-1, 0x1.0bc4614657569p+0, -0x1.09905f797047cp-4},
    {0x1.ea80000000000p-1, 0x1.0b38a0c010b39p+0, -0x1.fb02267a1ad2dp-5},
    {0x1.eb80000000000p-1, 0x1.0aad71ce84d16p+0, -0x1.e2f02159384fep-5},
    {0x1.ec80000000000p-1, 0x1.0a22d38eaf2bfp+0, -0x1.caeaa27a02241p-5},
    {0x1.ed80000000000p-1, 0x1.0998c51f624d5p+0, -0x1.b2f19cdaa46dcp-5},
    {0x1.ee80000000000p-1, 0x1.090f45a1430aap+0, -0x1.9b05038d84095p-5},
    {0x1.ef80000000000p-1, 0x1.08865436c3cf7p+0, -0x1.8324c9b914bc7p-5},
    {0x1.f080000000000p-1, 0x1.07fdf0041ff7cp+0, -0x1.6b50e297afccep-5},
    {0x1.f180000000000p-1, 0x1.0776182f57386p+0, -0x1.538941776b01ep-5},
    {0x1.f280000000000p-1, 0x1.06eecbe029155p+0, -0x1.3bcdd9b9f00f3p-5},
    {0x1.f380000000000p-1, 0x1.06680a4010668p+0, -0x1.241e9ed454683p-5},
    {0x1.f480000000000p-1, 0x1.05e1d27a3ee9cp+0, -0x1.0c7b844ef1795p-5},
    {0x1.f580000000000p-1, 0x1.055c23bb98e2ap+0, -0x1.e9c8fb8a7a900p-6},
    {0x1.f680000000000p-1, 0x1.04d6fd32b0c7bp+0, -0x1.bab2fdcb46ec7p-6},
    {0x1.f780000000000p-1, 0x1.04525e0fc2fcbp+0, -0x1.8bb4f6e2bd536p-6},
    {0x1.f880000000000p-1, 0x1.03ce4584b19a0p+0, -0x1.5ccece78a4a9ep-6},
    {0x1.f980000000000p-1, 0x1.034ab2c50040dp+0, -0x1.2e006c59c9c29p-6},
    {0x1.fa80000000000p-1, 0x1.02c7a505cffbfp+0, -0x1.fe9370ef68e1bp-7},
    {0x1.fb80000000000p-1, 0x1.02451b7ddb2d2p+0, -0x1.a15535d0bab34p-7},
    {0x1.fc80000000000p-1, 0x1.01c315657186bp+0, -0x1.4445f7cbc8fd2p-7},
    {0x1.fd80000000000p-1, 0x1.014191f674111p+0, -0x1.cecb0f3922091p-8},
    {0x1.fe80000000000p-1, 0x1.00c0906c513cfp+0, -0x1.15676c8c7a8c1p-8},
    {0x1.0000000000000p+0, 0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.0000000000000p+0, 0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.0180000000000p+0, 0x1.fd04794a10e6ap-1, 0x1.143068125dd0ep-7},
    {0x1.0280000000000p+0, 0x1.fb0c610d5e939p-1, 0x1.cb6c3abd14559p-7},
    {0x1.0380000000000p+0, 0x1.f9182b6813bafp-1, 0x1.40f9786685d29p-6},
    {0x1.0480000000000p+0, 0x1.f727cce5f530ap-1, 0x1.9be2f7749acc2p-6},
    {0x1.0580000000000p+0, 0x1.f53b3a3fa204ep-1, 0x1.f6734acf8695ap-6},
    {0x1.0680000000000p+0, 0x1.f3526859b8cecp-1, 0x1.2855905ca70f6p-5},
    {0x1.0780000000000p+0, 0x1.f16d4c4401f17p-1, 0x1.554592bb8cd58p-5},
    {0x1.0880000000000p+0, 0x1.ef8bdb389ebadp-1, 0x1.820a01ac754cbp-5},
    {0x1.0980000000000p+0, 0x1.edae0a9b3d3a5p-1, 0x1.aea3316095f72p-5},
    {0x1.0a80000000000p+0, 0x1.ebd3cff850b0cp-1, 0x1.db1175160f3b0p-5},
    {0x1.0b80000000000p+0, 0x1.e9fd21044e799p-1, 0x1.03aa8f8dc854cp-4},
    {0x1.0c80000000000p+0, 0x1.e829f39aef509p-1, 0x1.19b74069f5f0ap-4},
    {0x1.0d80000000000p+0, 0x1.e65a3dbe74d6bp-1, 0x1.2faef55ccb372p-4},
    {0x1.0e80000000000p+0, 0x1.e48df596f3394p-1, 0x1.4591d6310d85ap-4},
    {0x1.0f80000000000p+0, 0x1.e2c511719ee16p-1, 0x1.5b600a40bd4f3p-4},
    {0x1.1080000000000p+0, 0x1.e0ff87c01e100p-1, 0x1.7119b876bea86p-4},
    {0x1.1180000000000p+0, 0x1.df3d4f17de4dbp-1, 0x1.86bf07507a0c7p-4},
    {0x1.1280000000000p+0, 0x1.dd7e5e316d94cp-1, 0x1.9c501cdf75872p-4},
    {0x1.1380000000000p+0, 0x1.dbc2abe7d71d4p-1, 0x1.b1cd1ecae66e7p-4},
    {0x1.1480000000000p+0, 0x1.da0a2f3803b41p-1, 0x1.c73632513bd4fp-4},
    {0x1.1580000000000p+0, 0x1.d854df401d855p-1, 0x1.dc8b7c49a1ddbp-4},
    {0x1.1680000000000p+0, 0x1.d6a2b33ef7448p-1, 0x1.f1cd21257e18cp-4},
    {0x1.1780000000000p+0, 0x1.d4f3a293769cap-1, 0x1.037da278f2870p-3},
    {0x1.1880000000000p+0, 0x1.d347a4bc01d34p-1, 0x1.0e0b05ac848edp-3},
    {0x1.1980000000000p+0, 0x1.d19eb155f08a4p-1, 0x1.188ecbd1d16bep-3},
    {0x1.1a80000000000p+0, 0x1.cff8c01cff8c0p-1, 0x1.2309065d29791p-3},
    {0x1.1b80000000000p+0, 0x1.ce55c8eac7900p-1, 0x1.2d79c6937efddp-3},
    {0x1.1c80000000000p+0, 0x1.ccb5c3b636e3ap-1, 0x1.37e11d8b10f89p-3},
    {0x1.1d80000000000p+0, 0x1.cb18a8930de60p-1, 0x1.423f1c2c12ea2p-3},
    {0x1.1e80000000000p+0, 0x1.c97e6fb15e44dp-1, 0x1.4c93d33151b24p-3},
    {0x1.1f80000000000p+0, 0x1.c7e7115d0ce95p-1, 0x1.56df5328d58c5p-3},
    {0x1.2080000000000p+0, 0x1.c65285fd56843p-1, 0x1.6121ac74813cfp-3},
    {0x1.2180000000000p+0, 0x1.c4c0c61456a8ep-1, 0x1.6b5aef4aae7dcp-3},
    {0x1.2280000000000p+0, 0x1.c331ca3e91679p-1, 0x1.758b2bb6c7b76p-3},
    {0x1.2380000000000p+0, 0x1.c1a58b327f576p-1, 0x1.7fb27199df16dp-3},
    {0x1.2480000000000p+0, 0x1.c01c01c01c01cp-1, 0x1.89d0d0ab430cdp-3},
    {0x1.2580000000000p+0, 0x1.be9526d0769fap-1, 0x1.93e6587910444p-3},
    {0x1.2680000000000p+0, 0x1.bd10f365451b6p-1, 0x1.9df31868c11d5p-3},
    {0x1.2780000000000p+0, 0x1.bb8f609879493p-1, 0x1.a7f71fb7bab9dp-3},
    {0x1.2880000000000p+0, 0x1.ba10679bd8488p-1, 0x1.b1f27d7bd7a80p-3},
    {0x1.2980000000000p+0, 0x1.b89401b89401cp-1, 0x1.bbe540a3f036fp-3},
    {0x1.2a80000000000p+0, 0x1.b71a284ee6b34p-1, 0x1.c5cf77f860826p-3},
    {0x1.2b80000000000p+0, 0x1.b5a2d4d5b081fp-1, 0x1.cfb1321b8c400p-3},
    {0x1.2c80000000000p+0, 0x1.b42e00da17007p-1, 0x1.d98a7d8a605a7p-3},
    {0x1.2d80000000000p+0, 0x1.b2bba5ff26a23p-1, 0x1.e35b689cd2655p-3},
    {0x1.2e80000000000p+0, 0x1.b14bbdfd760e6p-1, 0x1.ed2401865df52p-3},
    {0x1.2f80000000000p+0, 0x1.afde42a2cb482p-1, 0x1.f6e456567fe55p-3},
    {0x1.3080000000000p+0, 0x1.ae732dd1c2a09p-1, 0x1.004e3a7c97cbdp-2},
    {0x1.3180000000000p+0, 0x1.ad0a798177693p-1, 0x1.0526359bab1b3p-2},
    {0x1.3280000000000p+0, 0x1.aba41fbd2e5b1p-1, 0x1.09fa235ba2020p-2},
    {0x1.3380000000000p+0, 0x1.aa401aa401aa4p-1, 0x1.0eca0a7e91e0bp-2},
    {0x1.3480000000000p+0, 0x1.a8de64688ebabp-1, 0x1.1395f1b5b61a6p-2},
    {0x1.3580000000000p+0, 0x1.a77ef750a56dap-1, 0x1.185ddfa1a7ed0p-2},
    {0x1.3680000000000p+0, 0x1.a621cdb4f8fdfp-1, 0x1.1d21dad295632p-2},
    {0x1.3780000000000p+0, 0x1.a4c6e200d2637p-1, 0x1.21e1e9c877639p-2},
    {0x1.3880000000000p+0, 0x1.a36e2eb1c432dp-1, 0x1.269e12f346e2cp-2},
    {0x1.3980000000000p+0, 0x1.a217ae575ff2fp-1, 0x1.2b565cb3313b6p-2},
    {0x1.3a80000000000p+0, 0x1.a0c35b92ecdf1p-1, 0x1.300acd58cbb10p-2},
    {0x1.3b80000000000p+0, 0x1.9f713117200d0p-1, 0x1.34bb6b2546218p-2},
    {0x1.3c80000000000p+0, 0x1.9e2129a7d5f0ap-1, 0x1.39683c4a9ce9ap-2},
    {0x1.3d80000000000p+0, 0x1.9cd34019cd340p-1, 0x1.3e1146ebc9ff2p-2},
    {0x1.3e80000000000p+0, 0x1.9b876f5262dd1p-1, 0x1.42b6911cf5465p-2},
    {0x1.3f80000000000p+0, 0x1.9a3db2474fb98p-1, 0x1.475820e3a4251p-2},
    {0x1.4080000000000p+0, 0x1.98f603fe670a0p-1, 0x1.4bf5fc36e8577p-2},
    {0x1.4180000000000p+0, 0x1.97b05f8d56652p-1, 0x1.509028ff8e0a2p-2},
    {0x1.4280000000000p+0, 0x1.966cc01966cc0p-1, 0x1.5526ad18493cep-2},
    {0x1.4380000000000p+0, 0x1.952b20d73ee97p-1, 0x1.59b98e4de271cp-2},
    {0x1.4480000000000p+0, 0x1.93eb7d0aa6759p-1, 0x1.5e48d25f62ab9p-2},
    {0x1.4580000000000p+0, 0x1.92add0064ab74p-1, 0x1.62d47efe3ebeep-2},
    {0x1.4680000000000p+0, 0x1.9172152b841ddp-1, 0x1.675c99ce81f92p-2},
    {0x1.4780000000000p+0, 0x1.903847ea1cec1p-1, 0x1.6be12866f820dp-2},
    {0x1.4880000000000p+0, 0x1.8f0063c018f00p-1, 0x1.7062305156d1dp-2},
    {0x1.4980000000000p+0, 0x1.8dca64397e408p-1, 0x1.74dfb70a66388p-2},
    {0x1.4a80000000000p+0, 0x1.8c9644f01efbcp-1, 0x1.7959c202292f1p-2},
    {0x1.4b80000000000p+0, 0x1.8b64018b64019p-1, 0x1.7dd0569c04bffp-2},
    {0x1.4c80000000000p+0, 0x1.8a3395c018a34p-1, 0x1.82437a2ee70f7p-2},
    {0x1.4d80000000000p+0, 0x1.8904fd503744bp-1, 0x1.86b332056db01p-2},
    {0x1.4e80000000000p+0, 0x1.87d8340ab6e97p-1, 0x1.8b1f835e0b642p-2},
    {0x1.4f80000000000p+0, 0x1.86ad35cb59a84p-1, 0x1.8f88736b2d4e8p-2},
    {0x1.5080000000000p+0, 0x1.8583fe7a7c018p-1, 0x1.93ee07535f967p-2},
    {0x1.5180000000000p+0, 0x1.845c8a0ce5129p-1, 0x1.98504431717fcp-2},
    {0x1.5280000000000p+0, 0x1.8336d48397a24p-1, 0x1.9caf2f1498fa4p-2},
    {0x1.5380000000000p+0, 0x1.8212d9eba4018p-1, 0x1.a10acd0095ab4p-2},
    {0x1.5480000000000p+0, 0x1.80f0965dfabcbp-1, 0x1.a56322edd3731p-2},
    {0x1.5580000000000p+0, 0x1.7fd005ff40180p-1, 0x1.a9b835c98c70ap-2},
    {0x1.5680000000000p+0, 0x1.7eb124ffa053bp-1, 0x1.ae0a0a75ea862p-2},
    {0x1.5780000000000p+0, 0x1.7d93ef9aa4b46p-1, 0x1.b258a5ca28608p-2},
    {0x1.5880000000000p+0, 0x1.7c7862170949fp-1, 0x1.b6a40c92b203fp-2},
    {0x1.5980000000000p+0, 0x1.7b5e78c693733p-1, 0x1.baec439144dfdp-2},
    {0x1.5a80000000000p+0, 0x1.7a463005e918cp-1, 0x1.bf314f7d0f6bap-2},
    {0x1.5b80000000000p+0, 0x1.792f843c689c3p-1, 0x1.c3733502d04f8p-2},
    {0x1.5c80000000000p+0, 0x1.781a71dc01782p-1, 0x1.c7b1f8c4f51a4p-2},
    {0x1.5d80000000000p+0, 0x1.7706f5610d8d0p-1, 0x1.cbed9f5bb886ap-2},
    {0x1.5e80000000000p+0, 0x1.75f50b522b17cp-1, 0x1.d0262d554051cp-2},
    {0x1.5f80000000000p+0, 0x1.74e4b040174e5p-1, 0x1.d45ba735baa4fp-2},
    {0x1.6080000000000p+0, 0x1.73d5e0c5899f7p-1, 0x1.d88e11777b149p-2},
    {0x1.6180000000000p+0, 0x1.72c899870f91fp-1, 0x1.dcbd708b17359p-2},
    {0x1.6280000000000p+0, 0x1.71bcd732e940ap-1, 0x1.e0e9c8d782cbdp-2},
    {0x1.6380000000000p+0, 0x1.70b29680e66fap-1, 0x1.e5131eba2b931p-2},
    {0x1.6480000000000p+0, 0x1.6fa9d43244380p-1, 0x1.e939768714a32p-2},
    {0x1.6580000000000p+0, 0x1.6ea28d118b474p-1, 0x1.ed5cd488f1732p-2},
    {0x1.6680000000000p+0, 0x1.6d9cbdf26eaefp-1, 0x1.f17d3d01407afp-2},
    {0x1.6780000000000p+0, 0x1.6c9863b1ab429p-1, 0x1.f59ab4286576cp-2},
    {0x1.6880000000000p+0, 0x1.6b957b34e7803p-1, 0x1.f9b53e2dc34c4p-2},
    {0x1.6980000000000p+0, 0x1.6a94016a94017p-1, 0x1.fdccdf37d594cp-2},
};

// 2^(j/256), j = 0..255, rounded to nearest.
const double kExp2Table[256] = {
    0x1.0000000000000p+0, 0x1.00b1afa5abcbfp+0, 0x1.0163da9fb3335p+0, 0x1.02168143b0281p+0,
    0x1.02c9a3e778061p+0, 0x1.037d42e11bbccp+0, 0x1.04315e86e7f85p+0, 0x1.04e5f72f654b1p+0,
    0x1.059b0d3158574p+0, 0x1.0650a0e3c1f89p+0, 0x1.0706b29ddf6dep+0, 0x1.07bd42b72a836p+0,
    0x1.0874518759bc8p+0, 0x1.092bdf66607e0p+0, 0x1.09e3ecac6f383p+0, 0x1.0a9c79b1f3919p+0,
    0x1.0b5586cf9890fp+0, 0x1.0c0f145e46c85p+0, 0x1.0cc922b7247f7p+0, 0x1.0d83b23395decp+0,
    0x1.0e3ec32d3d1a2p+0, 0x1.0efa55fdfa9c5p+0, 0x1.0fb66affed31bp+0, 0x1.1073028d7233ep+0,
    0x1.11301d0125b51p+0, 0x1.11edbab5e2ab6p+0, 0x1.12abdc06c31ccp+0, 0x1.136a814f204abp+0,
    0x1.1429aaea92de0p+0, 0x1.14e95934f312ep+0, 0x1.15a98c8a58e51p+0, 0x1.166a45471c3c2p+0,
    0x1.172b83c7d517bp+0, 0x1.17ed48695bbc0p+0, 0x1.18af9388c8deap+0, 0x1.1972658375d2fp+0,
    0x1.1a35beb6fcb75p+0, 0x1.1af99f8138a1cp+0, 0x1.1bbe084045cd4p+0, 0x1.1c82f95281c6bp+0,
    0x1.1d4873168b9aap+0, 0x1.1e0e75eb44027p+0, 0x1.1ed5022fcd91dp+0, 0x1.1f9c18438ce4dp+0,
    0x1.2063b88628cd6p+0, 0x1.212be3578a819p+0, 0x1.21f49917ddc96p+0, 0x1.22bdda27912d1p+0,
    0x1.2387a6e756238p+0, 0x1.2451ffb82140ap+0, 0x1.251ce4fb2a63fp+0, 0x1.25e85711ece75p+0,
    0x1.26b4565e27cddp+0, 0x1.2780e341ddf29p+0, 0x1.284dfe1f56381p+0, 0x1.291ba7591bb70p+0,
    0x1.29e9df51fdee1p+0, 0x1.2ab8a66d10f13p+0, 0x1.2b87fd0dad990p+0, 0x1.2c57e39771b2fp+0,
    0x1.2d285a6e4030bp+0, 0x1.2df961f641589p+0, 0x1.2ecafa93e2f56p+0, 0x1.2f9d24abd886bp+0,
    0x1.306fe0a31b715p+0, 0x1.31432edeeb2fdp+0, 0x1.32170fc4cd831p+0, 0x1.32eb83ba8ea32p+0,
    0x1.33c08b26416ffp+0, 0x1.3496266e3fa2dp+0, 0x1.356c55f929ff1p+0, 0x1.36431a2de883bp+0,
    0x1.371a7373aa9cbp+0, 0x1.37f26231e754ap+0, 0x1.38cae6d05d866p+0, 0x1.39a401b7140efp+0,
    0x1.3a7db34e59ff7p+0, 0x1.3b57fbfec6cf4p+0, 0x1.3c32dc313a8e5p+0, 0x1.3d0e544ede173p+0,
    0x1.3dea64c123422p+0, 0x1.3ec70df1c5175p+0, 0x1.3fa4504ac801cp+0, 0x1.40822c367a024p+0,
    0x1.4160a21f72e2ap+0, 0x1.423fb2709468ap+0, 0x1.431f5d950a897p+0, 0x1.43ffa3f84b9d4p+0,
    0x1.44e086061892dp+0, 0x1.45c2042a7d232p+0, 0x1.46a41ed1d0057p+0, 0x1.4786d668b3237p+0,
    0x1.486a2b5c13cd0p+0, 0x1.494e1e192aed2p+0, 0x1.4a32af0d7d3dep+0, 0x1.4b17dea6db7d7p+0,
    0x1.4bfdad5362a27p+0, 0x1.4ce41b817c114p+0, 0x1.4dcb299fddd0dp+0, 0x1.4eb2d81d8abffp+0,
    0x1.4f9b2769d2ca7p+0, 0x1.508417f4531eep+0, 0x1.516daa2cf6642p+0, 0x1.5257de83f4eefp+0,
    0x1.5342b569d4f82p+0, 0x1.542e2f4f6ad27p+0, 0x1.551a4ca5d920fp+0, 0x1.56070dde910d2p+0,
    0x1.56f4736b527dap+0, 0x1.57e27dbe2c4cfp+0, 0x1.58d12d497c7fdp+0, 0x1.59c0827ff07ccp+0,
    0x1.5ab07dd485429p+0, 0x1.5ba11fba87a03p+0, 0x1.5c9268a5946b7p+0, 0x1.5d84590998b93p+0,
    0x1.5e76f15ad2148p+0, 0x1.5f6a320dceb71p+0, 0x1.605e1b976dc09p+0, 0x1.6152ae6cdf6f4p+0,
    0x1.6247eb03a5585p+0, 0x1.633dd1d1929fdp+0, 0x1.6434634ccc320p+0, 0x1.652b9febc8fb7p+0,
    0x1.6623882552225p+0, 0x1.671c1c70833f6p+0, 0x1.68155d44ca973p+0, 0x1.690f4b19e9538p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6b052fa75173ep+0, 0x1.6c012750bdabfp+0, 0x1.6cfdcddd47645p+0,
    0x1.6dfb23c651a2fp+0, 0x1.6ef9298593ae5p+0, 0x1.6ff7df9519484p+0, 0x1.70f7466f42e87p+0,
    0x1.71f75e8ec5f74p+0, 0x1.72f8286ead08ap+0, 0x1.73f9a48a58174p+0, 0x1.74fbd35d7cbfdp+0,
    0x1.75feb564267c9p+0, 0x1.77024b1ab6e09p+0, 0x1.780694fde5d3fp+0, 0x1.790b938ac1cf6p+0,
    0x1.7a11473eb0187p+0, 0x1.7b17b0976cfdbp+0, 0x1.7c1ed0130c132p+0, 0x1.7d26a62ff86f0p+0,
    0x1.7e2f336cf4e62p+0, 0x1.7f3878491c491p+0, 0x1.80427543e1a12p+0, 0x1.814d2add106d9p+0,
    0x1.82589994cce13p+0, 0x1.8364c1eb941f7p+0, 0x1.8471a4623c7adp+0, 0x1.857f4179f5b21p+0,
    0x1.868d99b4492edp+0, 0x1.879cad931a436p+0, 0x1.88ac7d98a6699p+0, 0x1.89bd0a478580fp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8be05bad61778p+0, 0x1.8cf3216b5448cp+0, 0x1.8e06a5e0866d9p+0,
    0x1.8f1ae99157736p+0, 0x1.902fed0282c8ap+0, 0x1.9145b0b91ffc6p+0, 0x1.925c353aa2fe2p+0,
    0x1.93737b0cdc5e5p+0, 0x1.948b82b5f98e5p+0, 0x1.95a44cbc8520fp+0, 0x1.96bdd9a7670b3p+0,
    0x1.97d829fde4e50p+0, 0x1.98f33e47a22a2p+0, 0x1.9a0f170ca07bap+0, 0x1.9b2bb4d53fe0dp+0,
    0x1.9c49182a3f090p+0, 0x1.9d674194bb8d5p+0, 0x1.9e86319e32323p+0, 0x1.9fa5e8d07f29ep+0,
    0x1.a0c667b5de565p+0, 0x1.a1e7aed8eb8bbp+0, 0x1.a309bec4a2d33p+0, 0x1.a42c980460ad8p+0,
    0x1.a5503b23e255dp+0, 0x1.a674a8af46052p+0, 0x1.a799e1330b358p+0, 0x1.a8bfe53c12e59p+0,
    0x1.a9e6b5579fdbfp+0, 0x1.ab0e521356ebap+0, 0x1.ac36bbfd3f37ap+0, 0x1.ad5ff3a3c2774p+0,
    0x1.ae89f995ad3adp+0, 0x1.afb4ce622f2ffp+0, 0x1.b0e07298db666p+0, 0x1.b20ce6c9a8952p+0,
    0x1.b33a2b84f15fbp+0, 0x1.b468415b749b1p+0, 0x1.b59728de5593ap+0, 0x1.b6c6e29f1c52ap+0,
    0x1.b7f76f2fb5e47p+0, 0x1.b928cf22749e4p+0, 0x1.ba5b030a1064ap+0, 0x1.bb8e0b79a6f1fp+0,
    0x1.bcc1e904bc1d2p+0, 0x1.bdf69c3f3a207p+0, 0x1.bf2c25bd71e09p+0, 0x1.c06286141b33dp+0,
    0x1.c199bdd85529cp+0, 0x1.c2d1cd9fa652cp+0, 0x1.c40ab5fffd07ap+0, 0x1.c544778fafb22p+0,
    0x1.c67f12e57d14bp+0, 0x1.c7ba88988c933p+0, 0x1.c8f6d9406e7b5p+0, 0x1.ca3405751c4dbp+0,
    0x1.cb720dcef9069p+0, 0x1.ccb0f2e6d1675p+0, 0x1.cdf0b555dc3fap+0, 0x1.cf3155b5bab74p+0,
    0x1.d072d4a07897cp+0, 0x1.d1b532b08c968p+0, 0x1.d2f87080d89f2p+0, 0x1.d43c8eacaa1d6p+0,
    0x1.d5818dcfba487p+0, 0x1.d6c76e862e6d3p+0, 0x1.d80e316c98398p+0, 0x1.d955d71ff6075p+0,
    0x1.da9e603db3285p+0, 0x1.dbe7cd63a8315p+0, 0x1.dd321f301b460p+0, 0x1.de7d5641c0658p+0,
    0x1.dfc97337b9b5fp+0, 0x1.e11676b197d17p+0, 0x1.e264614f5a129p+0, 0x1.e3b333b16ee12p+0,
    0x1.e502ee78b3ff6p+0, 0x1.e653924676d76p+0, 0x1.e7a51fbc74c83p+0, 0x1.e8f7977cdb740p+0,
    0x1.ea4afa2a490dap+0, 0x1.eb9f4867cca6ep+0, 0x1.ecf482d8e67f1p+0, 0x1.ee4aaa2188510p+0,
    0x1.efa1bee615a27p+0, 0x1.f0f9c1cb6412ap+0, 0x1.f252b376bba97p+0, 0x1.f3ac948dd7274p+0,
    0x1.f50765b6e4540p+0, 0x1.f6632798844f8p+0, 0x1.f7bfdad9cbe14p+0, 0x1.f91d802243c89p+0,
    0x1.fa7c1819e90d8p+0, 0x1.fbdba3692d514p+0, 0x1.fd3c22b8f71f1p+0, 0x1.fe9d96b2a23d9p+0,
};

// log2(1 + r) = c0 r + c1 r^2 + ... + c4 r^5 for r in [-2^-9, 2^-8].
const double kLog2Poly[5] = {
    0x1.71547652b82f0p+0, -0x1.71547652b9d3cp-1, 0x1.ec709e1ea07f2p-2, -0x1.715489c89850ep-2,
    0x1.264457a48e858p-2,
};
// 2^f - 1 = f * (c0 + c1 f + c2 f^2) for f in [-2^-9, 2^-9].
const double kExp2Poly[3] = {
    0x1.62e42fefa39efp-1, 0x1.ebfbe3a9ac80bp-3, 0x1.c6b08f7c960adp-5,
};

// The fast path's domain: u rounded to n/256 with n in -32128 .. 32640, that
// is u within -125.5 .. 127.5 give or take 1/512. The results then lie
// inside the normal floats, where rounding to float is rounding of the
// significand alone.
const uint64_t kStepsBelowZero = 32128;
// The largest valid n once kStepsBelowZero has been added. One unsigned comparison then tests both
// ends: n = -32128 becomes 0, n = 32640 becomes 64768, and n = -32129 wraps to a huge number and
// fails. The first term must stay equal to kStepsBelowZero.
const uint64_t kStepsInDomain = 32128 + 32640;
// Adding this rounds a double of magnitude below 2^43 to a multiple of 1/256,
// whose count n then sits in the low bits of the sum.
const double kRoundShift = 0x1.8p44;

// Error bound of PowApprox, 24 |u| + 330, in units of 2^-53.
const double kApproxPerLog2 = 24.0;
// Covers the error that remains when u is near 0, nearly all of it from the polynomial for 2^f.
// With kApproxPerLog2 it must stay above the derived 21.97 |u| + 317.5. If either constant grows,
// its value at the ends of the domain must still fit under kGuardUnits together with the libm
// allowance of 446.
const double kApproxConstant = 330.0;
// Distance, in last-bit units of the approximation, from a float rounding
// boundary beyond which both libm formulas round to the same float: more
// than 3836.
const uint64_t kGuardUnits = 4000;

// A double's significand bits below a float's, and their pattern halfway
// between two floats.
const uint64_t kBelowFloatMask = (uint64_t(1) << 29) - 1;
// Among the low 29 bits this pattern is the only rounding boundary: smaller patterns round down to
// the float below, larger ones up to the next. Patterns near 0 or near all ones lie beside a float
// itself, where a few thousand units either way still round to that same float, so they need no
// guard.
const uint64_t kFloatHalfway = uint64_t(1) << 28;

// Copies the bytes because reading a double through an integer pointer would break the aliasing
// rules. Building doubles from bits lets approximate scale by a power of two with an integer
// addition: one step at bit 52 is one step of the exponent.
double bitsToDouble(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The inverse of bitsToDouble. For positive doubles the bit patterns rise in the same order as the
// values, and neighbouring doubles differ by 1, which is what lets fastPath measure distances in
// last-bit units by subtracting integers.
uint64_t doubleToBits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// base^exponent into *value and exponent * log2(base) into *log2Value; false
// outside the domain of PowApprox. No branches: whatever the input, every
// step is defined, and the domain is checked once by the caller.
inline bool approximate(double base, double exponent, double* value, double* log2Value)
{
    // From here the base is split with integer operations alone, which are defined for any
    // pattern. A zero or a NaN therefore runs through the same steps and yields a meaningless
    // value, which the returned flag rejects.
    const uint64_t bits = doubleToBits(base);
    // Positive, normal and finite; zero, subnormals, infinities, NaN and
    // negatives wrap to the top.
    const bool normalBase = bits - 0x0010000000000000ULL < 0x7fe0000000000000ULL;
    // Counting from the offset instead of from 1 puts z on both sides of 1. A base of 0.999 then
    // gets k = 0 and a small logarithm directly. With z between 1 and 2 it would get k = -1 and a
    // log2(z) just under 1, and their cancellation would destroy the relative accuracy the error
    // bound relies on.
    const uint64_t fromOffset = bits - kLogOffsetBits;
    // The mask keeps the index within the 256 entries for any input, so the lookup can come before
    // the base has been checked. For base 3 the difference is 0x0021600000000000, which gives
    // index 0x16 = 22 here and k = 2 below.
    const LogInterval& interval = kLogIntervals[(fromOffset >> 44) & 255];
    // Arithmetic shift: k is negative below the offset.
    const int64_t k = int64_t(fromOffset) >> 52;
    // Takes k out of the exponent field, leaving base / 2^k. The shift is done on the unsigned
    // value so that a negative k wraps and the subtraction raises the exponent: 0.5 has k = -1 and
    // becomes z = 1. Base 3 with k = 2 becomes z = 0.75.
    const double z = bitsToDouble(bits - (uint64_t(k) << 52));
    // The relative distance of z from the centre. For base 3 this is (0.75 - 0.7509765625) /
    // 0.7509765625, about -0.0013. A base that is an exact power of two gives z = 1 and r = 0, so
    // its logarithm is exactly k.
    const double r = (z - interval.centre) * interval.inverse;
    // Estrin's scheme: short dependency chains.
    const double r2 = r * r;
    // log2(1 + r) without a constant term, so r = 0 gives exactly 0 and small r keeps its relative
    // accuracy. For base 3 the result is about -0.001877, the small step from the centre's
    // logarithm -0.41316 to log2(0.75) = -0.41504.
    const double p = (r * kLog2Poly[0] + r2 * (kLog2Poly[1] + r * kLog2Poly[2])) +
                     (r2 * r2) * (kLog2Poly[3] + r * kLog2Poly[4]);
    // The small p is added last, after the two large parts, so its own error and the final
    // rounding stay small against the sum; the bound at the top counts the roundings in this
    // order. For base 3 and exponent 2, u = 2 * (2 - 0.41316 - 0.001877), about 3.169925.
    const double u = exponent * ((double(k) + interval.log2Centre) + p);

    // u = n/256 + f with n an integer and |f| <= 1/512, both exact for
    // |u| < 2^43; larger u, infinities and NaN give n outside the domain.
    const double shifted = u + kRoundShift;
    // Near kRoundShift neighbouring doubles are 1/256 apart, so the difference of the bit patterns
    // is the number of steps. Negative counts appear as wrapped unsigned values, which the
    // masking, shifting and range check below all handle. For u = 3.169925, u * 256 is about
    // 811.5008 and n = 812; for u = -0.5, n is -128 modulo 2^64.
    const uint64_t n = doubleToBits(shifted) - doubleToBits(kRoundShift);
    // Subtracting kRoundShift again recovers n/256, and what is left of u is f. The order of
    // operations matters: compiler options that allow algebraic simplification could cancel the
    // constant and turn f into 0. In the example, f = 3.169925 - 812/256, about -0.00195.
    const double f = u - (shifted - kRoundShift);
    // The low eight bits pick the table entry and n - j is a multiple of 256, so the shift by 44
    // below moves whole octaves into the exponent field. n = 812 gives j = 44 and octave 3, a
    // scaled value of about 9.01217. For n = -128 the mask gives j = 128 and octave -1, thus half
    // the square root of 2, about 0.7071.
    const uint64_t j = n & 255;
    // 2^(n/256): n's octave added to the exponent of the table value.
    const double scaled = bitsToDouble(doubleToBits(kExp2Table[j]) + ((n - j) << 44));
    // Approximates (2^f - 1) / f, so that the next line adds only a small correction to the table
    // value. As |f| is at most 1/512, rounding errors made in this correction shrink by about that
    // factor before reaching the result. In the example it takes about 0.01217 off 9.01217 and
    // leaves 9.
    const double fPoly = (kExp2Poly[0] + f * kExp2Poly[1]) + (f * f) * kExp2Poly[2];
    *value = scaled + (scaled * f) * fPoly;
    *log2Value = u;
    // Both tests are needed, because a rejected base can still produce an n inside the domain.
    // Base 0 splits into k = -1023 and z = 1, so with exponent 0.1 u is about -102.3 and only
    // normalBase turns it down. The single & evaluates both sides and so keeps the function free
    // of branches.
    return normalBase & (n + kStepsBelowZero <= kStepsInDomain);
}

// The shared fast path: true with *result = float(value) when the
// approximation's bits below a float's lie more than kGuardUnits from the
// halfway pattern.
inline bool fastPath(double base, double exponent, float* result)
{
    double value;
    // Filled in but not used here: the guard distance is fixed and already covers the largest |u|
    // in the domain, so no bound has to be worked out for each call.
    double u;
    const bool inDomain = approximate(base, exponent, &value, &u);
    // The signed distance from halfway, held as a wrapped unsigned number. One last-bit unit of a
    // double is at least 2^-53 of its value, so an error counted in units of 2^-53 is never fewer
    // than the last-bit units it spans. That is why the total of 3836 can be compared directly
    // with kGuardUnits.
    const uint64_t fromHalfway = (doubleToBits(value) & kBelowFloatMask) - kFloatHalfway;
    *result = float(value);
    // Adding the guard tests both sides with one comparison: distances from -4000 to 4000 map to 0
    // to 8000 and fail, 4001 gives 8001 and passes, and -4001 wraps to a huge number and passes.
    // That refuses 8001 of 2^29 patterns, about one in 67000 if the low bits are evenly spread.
    return inDomain & (fromHalfway + kGuardUnits > 2 * kGuardUnits);
}

} // namespace

// Gives the float that the libm pow result rounds to, without calling pow for most ordinary
// inputs. This rests on the assumption of at most 2 ulps of error per libm call made at the top; a
// less accurate library would need a wider kGuardUnits. For base 3 and exponent 2 the
// approximation lies next to 9, far from halfway, and is returned at once.
float PowAsFloat(double base, double exponent)
{
    float result;
    if (fastPath(base, exponent, &result))
        return result;
    // Reached near a rounding boundary and outside the domain, so zero, negative, infinite and NaN
    // inputs get the results of std::pow. A base of 1 + 2^-24 with exponent 1 also ends here: it
    // lies exactly halfway between two floats, and the approximation cannot tell which side is
    // right.
    return float(std::pow(base, exponent));
}

// Matches float(exp(exponent * log(base))) in the way PowAsFloat matches pow. Both can share one
// fast path because the guard covers the less accurate of the two formulas, so an accepted value
// is the float that either would give.
float ExpLogAsFloat(double base, double exponent)
{
    float result;
    if (fastPath(base, exponent, &result))
        return result;
    // Must not be replaced by std::pow, as the two differ where the fast path refuses. For base 0
    // and exponent 0 this computes 0 * -infinity and returns NaN, while pow returns 1; for base -2
    // and exponent 3 it returns NaN, while pow returns -8. Near a rounding boundary they may also
    // pick neighbouring floats.
    return float(std::exp(exponent * std::log(base)));
}

// For callers that run the slow formula themselves. A false return does not mean invalid input,
// only that the float is not settled: it also covers base 0 and values close to halfway. *result
// is written in either case, so it may be used only after true. The pointer must be valid.
bool PowAsFloatFast(double base, double exponent, float* result)
{
    return fastPath(base, exponent, result);
}

// Returns the unrounded approximation and, in *relError, a bound on its relative error that grows
// with |u|. For base 2 and exponent 10, u = 10 and the bound is 570 * 2^-53, about 6.3e-14, or
// about 6.5e-11 on the result 1024. Nearness to a float boundary plays no part here, so a caller
// who rounds the value has to compare it with the bound.
double PowApprox(double base, double exponent, double* relError)
{
    double value;
    double u;
    // The domain is the one chosen for float results, so 2^200 is refused although a double could
    // hold it.
    if (!approximate(base, exponent, &value, &u)) {
        *relError = 0.0;
        // Failure is marked by the NaN and has to be tested on the value. The zero stored in
        // *relError does not stand for an exact result; inside the domain the bound is at least
        // 330 * 2^-53, about 3.7e-14.
        return std::numeric_limits<double>::quiet_NaN();
    }
    *relError = (std::fabs(u) * kApproxPerLog2 + kApproxConstant) * 0x1p-53;
    return value;
}
