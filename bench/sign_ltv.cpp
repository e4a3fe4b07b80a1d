// Signing a 50 MB document at PAdES B-LT (timestamp, chain, OCSP answers and CRLs in /DSS)
// against pyHanko signing the same file with the same options, in the same run, both asking
// the same local services: a certification authority of the benchmark's own whose OCSP
// responder, CRL and timestamp authority answer on 127.0.0.1 (tests/support/local_services.h).
//
//   build/bench/bench_sign_ltv
//
// pyHanko comes from the test-only Python environment (tools/setup_test_python.sh). Each
// side's best of three runs is reported, with the number of requests each made.
#include "bench_pdf.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "support/local_services.h"
#include "support/required_tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int RUNS = 3;

// pyHanko: an invisible PAdES signature with SHA-256, a timestamp from the same authority and
// the validation data embedded (fetched from the same responders), written incrementally.
const char* PYHANKO = R"(
import sys, logging, warnings
logging.disable(logging.CRITICAL)
warnings.simplefilter('ignore')
from pyhanko.sign import signers, timestamps
from pyhanko.sign.fields import SigSeedSubFilter
from pyhanko.pdf_utils.incremental_writer import IncrementalPdfFileWriter
from pyhanko.keys import load_cert_from_pemder
from pyhanko_certvalidator import ValidationContext
src, out, p12, password, ca, tsa = sys.argv[1:7]
signer = signers.SimpleSigner.load_pkcs12(p12, passphrase=password.encode())
vc = ValidationContext(trust_roots=[load_cert_from_pemder(ca)], allow_fetching=True)
meta = signers.PdfSignatureMetadata(field_name='Firma', md_algorithm='sha256',
                                    subfilter=SigSeedSubFilter.PADES,
                                    embed_validation_info=True, validation_context=vc)
with open(src, 'rb') as f, open(out, 'wb') as o:
    signers.sign_pdf(IncrementalPdfFileWriter(f), meta, signer=signer,
                     timestamper=timestamps.HTTPTimeStamper(tsa), output=o)
)";

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (const QString missing = fixtures::missing_test_python_module("pyhanko"); !missing.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(missing));
    return 1;
  }
  QTemporaryDir dir;
  fixtures::LocalPki pki(dir.path());
  const fixtures::TestIdentity& id = pki.signer();
  QFile f(id.p12);
  f.open(QIODevice::ReadOnly);
  const QByteArray identity = f.readAll();
  const QByteArray doc = bench::noise_image_pdf(50 * 1024 * 1024);
  const QString in = dir.filePath("in.pdf"), theirs = dir.filePath("pyhanko.pdf");
  QFile(in).remove();
  {
    QFile w(in);
    w.open(QIODevice::WriteOnly);
    w.write(doc);
  }

  SignOptions options;
  options.level = PadesLevel::B_LT;
  options.tsa_url = QUrl(pki.tsa_url());
  QByteArray ours;
  qint64 ours_ms = 1 << 30, theirs_ms = 1 << 30;
  const auto requests = [&] {
    return pki.hits("/tsa") + pki.hits("/ocsp") + pki.hits("/crl") + pki.hits("/ca.crt");
  };
  int ours_requests = 0, theirs_requests = 0;
  for (int i = 0; i < RUNS; ++i) {
    const int before = requests();
    QElapsedTimer t;
    t.start();
    ours = sign_pdf(doc, identity, id.password, options);
    ours_ms = std::min(ours_ms, t.elapsed());
    ours_requests = requests() - before;
  }
  for (int i = 0; i < RUNS; ++i) {
    const int before = requests();
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(fixtures::test_venv_python(),
            {"-c", PYHANKO, in, theirs, id.p12, id.password, pki.ca_cert(), pki.tsa_url()});
    p.waitForFinished(600000);
    theirs_ms = std::min(theirs_ms, t.elapsed());
    theirs_requests = requests() - before;
    if (p.exitCode() != 0) {
      std::fprintf(stderr, "pyHanko failed:\n%s\n", p.readAll().constData());
      return 1;
    }
  }
  const QVariantList list = list_signatures(ours);
  if (list.size() != 1 || !list[0].toMap().value("intact").toBool() ||
      list[0].toMap().value("revocation").toMap().value("status") != "not_revoked") {
    std::fprintf(stderr, "our B-LT signature did not verify with its revocation data\n");
    return 1;
  }
  const double mb = double(doc.size()) / (1024.0 * 1024.0);
  std::printf("document: %.1f MB, signed at B-LT against local responders\n", mb);
  std::printf("ours:    %lld ms, %d requests, +%lld bytes\n", static_cast<long long>(ours_ms),
              ours_requests, static_cast<long long>(ours.size() - doc.size()));
  std::printf("pyHanko: %lld ms, %d requests, +%lld bytes\n", static_cast<long long>(theirs_ms),
              theirs_requests, static_cast<long long>(QFile(theirs).size() - doc.size()));
  std::printf("ratio %.2f (goal <= 1)\n",
              theirs_ms > 0 ? double(ours_ms) / double(theirs_ms) : 0.0);
  return 0;
}
