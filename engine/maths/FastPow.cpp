#include "FastPow.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Error bounds in units of 2^-53, relative unless said otherwise; u stands
// for exponent * log2(base), computed as exponent * (k + T) + (exponent * r)
// * P(r) with log2(1 + r) = r * P(r).
// - The second term: r carries 2 roundings (1/c and the product), P 2.22
//   (coefficients rounded), its evaluation 3.01, the two products 1 each:
//   9.25 of exponent * log2(1 + r).
// - k + T: T and the sum 1 each; exponent * (k + T) 1, the last sum 1 of u.
//   As |T| <= 1.021 |log2(base)| + |p| and |p| <= |log2(base)| for
//   p = log2(1 + r), u is within 16.27 |u| absolute, that is within
//   ln2 * 16.27 = 11.28 |u| relative in 2^u.
// - 2^u: the table value and the last sum 1 each, the rest 0.05.
// So PowApprox is within 11.3 |u| + 2.1, at most 1443 on the fast path's
// domain |u| <= 127.51. The libm results are taken as within 2 ulps per call
// (glibc documents less than 1): pow 4; exp 4, log 4 |exponent * log(base)|
// and the product 1 |...|, at most 5 * 88.4 + 4 = 446. Both formulas are
// thus within 1889 of the approximation.

namespace {

// Significand m in [1, 2) cut into 128 intervals [1 + i/128, 1 + (i+1)/128):
// a centre c with few bits (so m - c is exact), 1/c, and log2(c), less 1 from
// i = 64 on, where m counts as m/2 of the next octave. The first and last
// intervals use c = 1 and c = 2, so bases near 1 reduce exactly.
struct LogInterval {
    double centre;
    double inverse;
    double log2Centre;
};
const LogInterval kLogIntervals[128] = {
    {0x1.0000000000000p+0, 0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.0300000000000p+0, 0x1.fa11caa01fa12p-1, 0x1.1363117a97b0cp-6},
    {0x1.0500000000000p+0, 0x1.f6310aca0dbb5p-1, 0x1.c9363ba850f86p-6},
    {0x1.0700000000000p+0, 0x1.f25f644230ab5p-1, 0x1.3ed3094685a26p-5},
    {0x1.0900000000000p+0, 0x1.ee9c7f8458e02p-1, 0x1.985bfc3495194p-5},
    {0x1.0b00000000000p+0, 0x1.eae807aba01ebp-1, 0x1.f1389833253a0p-5},
    {0x1.0d00000000000p+0, 0x1.e741aa59750e4p-1, 0x1.24b5b7e135a3dp-4},
    {0x1.0f00000000000p+0, 0x1.e3a9179dc1a73p-1, 0x1.507b836033bb7p-4},
    {0x1.1100000000000p+0, 0x1.e01e01e01e01ep-1, 0x1.7beee96b8a281p-4},
    {0x1.1300000000000p+0, 0x1.dca01dca01dcap-1, 0x1.a7111df348494p-4},
    {0x1.1500000000000p+0, 0x1.d92f2231e7f8ap-1, 0x1.d1e34e35b82dap-4},
    {0x1.1700000000000p+0, 0x1.d5cac807572b2p-1, 0x1.fc66a0f0b00a5p-4},
    {0x1.1900000000000p+0, 0x1.d272ca3fc5b1ap-1, 0x1.134e1b489062ep-3},
    {0x1.1b00000000000p+0, 0x1.cf26e5c44bfc6p-1, 0x1.284294b07a640p-3},
    {0x1.1d00000000000p+0, 0x1.cbe6d9601cbe7p-1, 0x1.3d1146d9a8a64p-3},
    {0x1.1f00000000000p+0, 0x1.c8b265afb8a42p-1, 0x1.51bab907a5c8ap-3},
    {0x1.2100000000000p+0, 0x1.c5894d10d4986p-1, 0x1.663f6fac91316p-3},
    {0x1.2300000000000p+0, 0x1.c26b5392ea01cp-1, 0x1.7a9fec7d05ddfp-3},
    {0x1.2500000000000p+0, 0x1.bf583ee868d8bp-1, 0x1.8edcae8352b6cp-3},
    {0x1.2700000000000p+0, 0x1.bc4fd65883e7bp-1, 0x1.a2f632320b86bp-3},
    {0x1.2900000000000p+0, 0x1.b951e2b18ff23p-1, 0x1.b6ecf175f95e9p-3},
    {0x1.2b00000000000p+0, 0x1.b65e2e3beee05p-1, 0x1.cac163c770dc9p-3},
    {0x1.2d00000000000p+0, 0x1.b37484ad806cep-1, 0x1.de73fe3b1480fp-3},
    {0x1.2f00000000000p+0, 0x1.b094b31d922a4p-1, 0x1.f205339208f27p-3},
    {0x1.3100000000000p+0, 0x1.adbe87f94905ep-1, 0x1.02baba24d0664p-2},
    {0x1.3300000000000p+0, 0x1.aaf1d2f87ebfdp-1, 0x1.0c62975542a8fp-2},
    {0x1.3500000000000p+0, 0x1.a82e65130e159p-1, 0x1.15fa676bb08ffp-2},
    {0x1.3700000000000p+0, 0x1.a574107688a4ap-1, 0x1.1f825f6d88e13p-2},
    {0x1.3900000000000p+0, 0x1.a2c2a87c51ca0p-1, 0x1.28fab35b32683p-2},
    {0x1.3b00000000000p+0, 0x1.a01a01a01a01ap-1, 0x1.32639636b2836p-2},
    {0x1.3d00000000000p+0, 0x1.9d79f176b682dp-1, 0x1.3bbd3a0a1dcfbp-2},
    {0x1.3f00000000000p+0, 0x1.9ae24ea5510dap-1, 0x1.4507cfedd4fc4p-2},
    {0x1.4100000000000p+0, 0x1.9852f0d8ec0ffp-1, 0x1.4e43880e8fb6ap-2},
    {0x1.4300000000000p+0, 0x1.95cbb0be377aep-1, 0x1.577091b3378cbp-2},
    {0x1.4500000000000p+0, 0x1.934c67f9b2ce6p-1, 0x1.608f1b42948aep-2},
    {0x1.4700000000000p+0, 0x1.90d4f120190d5p-1, 0x1.699f5248cd4b8p-2},
    {0x1.4900000000000p+0, 0x1.8e6527af1373fp-1, 0x1.72a1637cbc183p-2},
    {0x1.4b00000000000p+0, 0x1.8bfce8062ff3ap-1, 0x1.7b957ac51aac4p-2},
    {0x1.4d00000000000p+0, 0x1.899c0f601899cp-1, 0x1.847bc33d8618ep-2},
    {0x1.4f00000000000p+0, 0x1.87427bcc092b9p-1, 0x1.8d54673b5c372p-2},
    {0x1.5100000000000p+0, 0x1.84f00c2780614p-1, 0x1.961f90527409cp-2},
    {0x1.5300000000000p+0, 0x1.82a4a0182a4a0p-1, 0x1.9edd6759b25e0p-2},
    {0x1.5500000000000p+0, 0x1.8060180601806p-1, 0x1.a78e146f7bef4p-2},
    {0x1.5700000000000p+0, 0x1.7e225515a4f1dp-1, 0x1.b031befe06434p-2},
    {0x1.5900000000000p+0, 0x1.7beb3922e017cp-1, 0x1.b8c88dbf8867ap-2},
    {0x1.5b00000000000p+0, 0x1.79baa6bb6398bp-1, 0x1.c152a6c24cae6p-2},
    {0x1.5d00000000000p+0, 0x1.77908119ac60dp-1, 0x1.c9d02f6ca47b4p-2},
    {0x1.5f00000000000p+0, 0x1.756cac201756dp-1, 0x1.d2414c80bf27dp-2},
    {0x1.6100000000000p+0, 0x1.734f0c541fe8dp-1, 0x1.daa6222064fb9p-2},
    {0x1.6300000000000p+0, 0x1.713786d9c7c09p-1, 0x1.e2fed3d097298p-2},
    {0x1.6500000000000p+0, 0x1.6f26016f26017p-1, 0x1.eb4b847d15bcep-2},
    {0x1.6700000000000p+0, 0x1.6d1a62681c861p-1, 0x1.f38c567bcc541p-2},
    {0x1.6900000000000p+0, 0x1.6b1490aa31a3dp-1, 0x1.fbc16b902680ap-2},
    {0x1.6b00000000000p+0, 0x1.691473a88d0c0p-1, 0x1.01f57277264e0p-1},
    {0x1.6d00000000000p+0, 0x1.6719f3601671ap-1, 0x1.0604719f24eb2p-1},
    {0x1.6f00000000000p+0, 0x1.6524f853b4aa3p-1, 0x1.0a0dc34f8e1fcp-1},
    {0x1.7100000000000p+0, 0x1.63356b88ac0dep-1, 0x1.0e117754d7c11p-1},
    {0x1.7300000000000p+0, 0x1.614b36831ae94p-1, 0x1.120f9d39e1807p-1},
    {0x1.7500000000000p+0, 0x1.5f66434292dfcp-1, 0x1.160844495e006p-1},
    {0x1.7700000000000p+0, 0x1.5d867c3ece2a5p-1, 0x1.19fb7b8f32421p-1},
    {0x1.7900000000000p+0, 0x1.5babcc647fa91p-1, 0x1.1de951d9cbba6p-1},
    {0x1.7b00000000000p+0, 0x1.59d61f123ccaap-1, 0x1.21d1d5bb6d59ap-1},
    {0x1.7d00000000000p+0, 0x1.5805601580560p-1, 0x1.25b5158b73d04p-1},
    {0x1.7f00000000000p+0, 0x1.56397ba7c52e2p-1, 0x1.29931f6791560p-1},
    {0x1.8100000000000p+0, 0x1.54725e6bb82fep-1, -0x1.a527fd95fd8ffp-2},
    {0x1.8300000000000p+0, 0x1.52aff56a8054bp-1, -0x1.9d806ebc9921cp-2},
    {0x1.8500000000000p+0, 0x1.50f22e111c4c5p-1, -0x1.95e2f9b51f04ep-2},
    {0x1.8700000000000p+0, 0x1.4f38f62dd4c9bp-1, -0x1.8e4f83fa145eep-2},
    {0x1.8900000000000p+0, 0x1.4d843bedc2c4cp-1, -0x1.86c5f36dea3dcp-2},
    {0x1.8b00000000000p+0, 0x1.4bd3edda68fe1p-1, -0x1.7f462e58e1688p-2},
    {0x1.8d00000000000p+0, 0x1.4a27fad76014ap-1, -0x1.77d01b66fbd37p-2},
    {0x1.8f00000000000p+0, 0x1.4880522014880p-1, -0x1.7063a1a5fb4f2p-2},
    {0x1.9100000000000p+0, 0x1.46dce34596066p-1, -0x1.6900a8836d0d5p-2},
    {0x1.9300000000000p+0, 0x1.453d9e2c776cap-1, -0x1.61a717cac1983p-2},
    {0x1.9500000000000p+0, 0x1.43a2730abee4dp-1, -0x1.5a56d7a370dedp-2},
    {0x1.9700000000000p+0, 0x1.420b5265e5951p-1, -0x1.530fd08f29fa7p-2},
    {0x1.9900000000000p+0, 0x1.40782d10e6566p-1, -0x1.4bd1eb680e548p-2},
    {0x1.9b00000000000p+0, 0x1.3ee8f42a5af07p-1, -0x1.449d115ef7d87p-2},
    {0x1.9d00000000000p+0, 0x1.3d5d991aa75c6p-1, -0x1.3d712bf9c9defp-2},
    {0x1.9f00000000000p+0, 0x1.3bd60d9232955p-1, -0x1.364e2511cc821p-2},
    {0x1.a100000000000p+0, 0x1.3a524387ac822p-1, -0x1.2f33e6d2120f2p-2},
    {0x1.a300000000000p+0, 0x1.38d22d366088ep-1, -0x1.28225bb5e64a4p-2},
    {0x1.a500000000000p+0, 0x1.3755bd1c945eep-1, -0x1.21196e87473d1p-2},
    {0x1.a700000000000p+0, 0x1.35dce5f9f2af8p-1, -0x1.1a190a5d674a0p-2},
    {0x1.a900000000000p+0, 0x1.34679ace01346p-1, -0x1.13211a9b38424p-2},
    {0x1.ab00000000000p+0, 0x1.32f5ced6a1dfap-1, -0x1.0c318aedff3c0p-2},
    {0x1.ad00000000000p+0, 0x1.3187758e9ebb6p-1, -0x1.054a474bf0eb7p-2},
    {0x1.af00000000000p+0, 0x1.301c82ac40260p-1, -0x1.fcd677e5ac81dp-3},
    {0x1.b100000000000p+0, 0x1.2eb4ea1fed14bp-1, -0x1.ef28aacd72231p-3},
    {0x1.b300000000000p+0, 0x1.2d50a012d50a0p-1, -0x1.e18b00e13123dp-3},
    {0x1.b500000000000p+0, 0x1.2bef98e5a3711p-1, -0x1.d3fd543a4ad5cp-3},
    {0x1.b700000000000p+0, 0x1.2a91c92f3c105p-1, -0x1.c67f7f770a67ep-3},
    {0x1.b900000000000p+0, 0x1.293725bb804a5p-1, -0x1.b9115db83a3ddp-3},
    {0x1.bb00000000000p+0, 0x1.27dfa38a1ce4dp-1, -0x1.abb2ca9ec7472p-3},
    {0x1.bd00000000000p+0, 0x1.268b37cd60127p-1, -0x1.9e63a24971f46p-3},
    {0x1.bf00000000000p+0, 0x1.2539d7e9177b2p-1, -0x1.9123c1528c6cep-3},
    {0x1.c100000000000p+0, 0x1.23eb79717605bp-1, -0x1.83f304cdc5aa7p-3},
    {0x1.c300000000000p+0, 0x1.22a0122a0122ap-1, -0x1.76d14a4601225p-3},
    {0x1.c500000000000p+0, 0x1.21579804855e6p-1, -0x1.69be6fbb3aa6fp-3},
    {0x1.c700000000000p+0, 0x1.2012012012012p-1, -0x1.5cba53a0762edp-3},
    {0x1.c900000000000p+0, 0x1.1ecf43c7fb84cp-1, -0x1.4fc4d4d9bb313p-3},
    {0x1.cb00000000000p+0, 0x1.1d8f5672e4abdp-1, -0x1.42ddd2ba1b4a9p-3},
    {0x1.cd00000000000p+0, 0x1.1c522fc1ce059p-1, -0x1.36052d01c3dd7p-3},
    {0x1.cf00000000000p+0, 0x1.1b17c67f2bae3p-1, -0x1.293ac3dc1a668p-3},
    {0x1.d100000000000p+0, 0x1.19e0119e0119ep-1, -0x1.1c7e77dde33dcp-3},
    {0x1.d300000000000p+0, 0x1.18ab083902bdbp-1, -0x1.0fd02a03727eap-3},
    {0x1.d500000000000p+0, 0x1.1778a191bd684p-1, -0x1.032fbbaee6d65p-3},
    {0x1.d700000000000p+0, 0x1.1648d50fc3201p-1, -0x1.ed3a1d4cdbebbp-4},
    {0x1.d900000000000p+0, 0x1.151b9a3fdd5c9p-1, -0x1.d4300a2524d41p-4},
    {0x1.db00000000000p+0, 0x1.13f0e8d344724p-1, -0x1.bb4102f925394p-4},
    {0x1.dd00000000000p+0, 0x1.12c8b89edc0acp-1, -0x1.a26ccd9981853p-4},
    {0x1.df00000000000p+0, 0x1.11a3019a74826p-1, -0x1.89b33091d6fe8p-4},
    {0x1.e100000000000p+0, 0x1.107fbbe011080p-1, -0x1.7113f3259e07ap-4},
    {0x1.e300000000000p+0, 0x1.0f5edfab325a2p-1, -0x1.588edd4d1ceaap-4},
    {0x1.e500000000000p+0, 0x1.0e40655826011p-1, -0x1.4023b7b26ac9ep-4},
    {0x1.e700000000000p+0, 0x1.0d24456359e3ap-1, -0x1.27d24bae824dbp-4},
    {0x1.e900000000000p+0, 0x1.0c0a7868b4171p-1, -0x1.0f9a634663addp-4},
    {0x1.eb00000000000p+0, 0x1.0af2f722eecb5p-1, -0x1.eef792508b69dp-5},
    {0x1.ed00000000000p+0, 0x1.09ddba6af8360p-1, -0x1.beec9151aac2ep-5},
    {0x1.ef00000000000p+0, 0x1.08cabb37565e2p-1, -0x1.8f135b8107912p-5},
    {0x1.f100000000000p+0, 0x1.07b9f29b8eae2p-1, -0x1.5f6b8a11c3c61p-5},
    {0x1.f300000000000p+0, 0x1.06ab59c7912fbp-1, -0x1.2ff4b77413dcbp-5},
    {0x1.f500000000000p+0, 0x1.059eea0727586p-1, -0x1.00ae7f502c1c4p-5},
    {0x1.f700000000000p+0, 0x1.04949cc1664c5p-1, -0x1.a330fd028f75fp-6},
    {0x1.f900000000000p+0, 0x1.038c6b78247fcp-1, -0x1.4564a62192834p-6},
    {0x1.fb00000000000p+0, 0x1.02864fc7729e9p-1, -0x1.cfee70c5ce5dcp-7},
    {0x1.fd00000000000p+0, 0x1.0182436517a37p-1, -0x1.15cfe8eaec830p-7},
    {0x1.0000000000000p+1, 0x1.0000000000000p-1, 0x0.0p+0},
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

// log2(1 + r) = r * (c0 + c1 r + ... + c5 r^5) for r in [-2^-8, 2^-7].
const double kLog2Poly[6] = {
    0x1.71547652b82fep+0, -0x1.71547652b7a31p-1, 0x1.ec709dc4aa20cp-2,
    -0x1.715479cb774dfp-2, 0x1.277679c1d28d7p-2, -0x1.e78aaeffbae4dp-3,
};
// 2^f - 1 = f * (c0 + c1 f + c2 f^2 + c3 f^3) for f in [-2^-9, 2^-9].
const double kExp2Poly[4] = {
    0x1.62e42fefa39d9p-1, 0x1.ebfbdff82c585p-3, 0x1.c6b0902b5a0abp-5, 0x1.3b2ab83eadfb0p-7,
};

// The fast path's domain: u rounded to n/256 with n in -32128 .. 32640, that
// is u within -125.5 .. 127.5 give or take 1/512. The results then lie
// inside the normal floats, where rounding to float is rounding of the
// significand alone.
const uint64_t kStepsBelowZero = 32128;
const uint64_t kStepsInDomain = 32128 + 32640;
// Adding this rounds a double of magnitude below 2^43 to a multiple of 1/256,
// whose count n then sits in the low bits of the sum.
const double kRoundShift = 0x1.8p44;

// Error bound of PowApprox, 11.3 |u| + 2.1, in units of 2^-53.
const double kApproxPerLog2 = 11.3;
const double kApproxConstant = 2.1;
// Distance, in last-bit units of the approximation, from a float rounding
// boundary beyond which both libm formulas round to the same float: more
// than 1889.
const uint64_t kGuardUnits = 2000;

// A double's significand bits below a float's, and their pattern halfway
// between two floats.
const uint64_t kBelowFloatMask = (uint64_t(1) << 29) - 1;
const uint64_t kFloatHalfway = uint64_t(1) << 28;

double bitsToDouble(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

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
    const uint64_t bits = doubleToBits(base);
    // Positive, normal and finite; zero, subnormals, infinities, NaN and
    // negatives wrap to the top.
    const bool normalBase = bits - 0x0010000000000000ULL < 0x7fe0000000000000ULL;
    const unsigned i = unsigned(bits >> 45) & 127u;
    const LogInterval& interval = kLogIntervals[i];
    const double m = bitsToDouble((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    const double octave = double(int((bits >> 52) & 0x7ff) - 1023 + int(i >> 6));
    const double r = (m - interval.centre) * interval.inverse;
    // Estrin's scheme: short dependency chains.
    const double r2 = r * r;
    const double poly = ((kLog2Poly[0] + r * kLog2Poly[1]) + r2 * (kLog2Poly[2] + r * kLog2Poly[3])) +
                        (r2 * r2) * (kLog2Poly[4] + r * kLog2Poly[5]);
    const double u = exponent * (octave + interval.log2Centre) + (exponent * r) * poly;

    // u = n/256 + f with n an integer and |f| <= 1/512, both exact for
    // |u| < 2^43; larger u, infinities and NaN give n outside the domain.
    const double shifted = u + kRoundShift;
    const uint64_t n = doubleToBits(shifted) - doubleToBits(kRoundShift);
    const double f = u - (shifted - kRoundShift);
    const uint64_t j = n & 255;
    // 2^(n/256): n's octave added to the exponent of the table value.
    const double scaled = bitsToDouble(doubleToBits(kExp2Table[j]) + ((n - j) << 44));
    const double f2 = f * f;
    const double fPoly = (kExp2Poly[0] + f * kExp2Poly[1]) + f2 * (kExp2Poly[2] + f * kExp2Poly[3]);
    *value = scaled + (scaled * f) * fPoly;
    *log2Value = u;
    return normalBase & (n + kStepsBelowZero <= kStepsInDomain);
}

// The shared fast path: true with *result = float(value) when the
// approximation's bits below a float's lie more than kGuardUnits from the
// halfway pattern.
inline bool fastPath(double base, double exponent, float* result)
{
    double value;
    double u;
    const bool inDomain = approximate(base, exponent, &value, &u);
    const uint64_t fromHalfway = (doubleToBits(value) & kBelowFloatMask) - kFloatHalfway;
    *result = float(value);
    return inDomain & (fromHalfway + kGuardUnits > 2 * kGuardUnits);
}

} // namespace

float PowAsFloat(double base, double exponent)
{
    float result;
    if (fastPath(base, exponent, &result))
        return result;
    return float(std::pow(base, exponent));
}

float ExpLogAsFloat(double base, double exponent)
{
    float result;
    if (fastPath(base, exponent, &result))
        return result;
    return float(std::exp(exponent * std::log(base)));
}

bool PowAsFloatFast(double base, double exponent, float* result)
{
    return fastPath(base, exponent, result);
}

double PowApprox(double base, double exponent, double* relError)
{
    double value;
    double u;
    if (!approximate(base, exponent, &value, &u)) {
        *relError = 0.0;
        return std::numeric_limits<double>::quiet_NaN();
    }
    *relError = (std::fabs(u) * kApproxPerLog2 + kApproxConstant) * 0x1p-53;
    return value;
}
