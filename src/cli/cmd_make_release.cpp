// morvena-cli make-release: the release ZIP of an installation folder and its signed
// manifest, as the updater expects them.
#include "cli/cli.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/project/zip_archive.h"
#include "core/update/manifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <algorithm>

namespace {

// Reduces the permissions to two cases, 0100644 and 0100644 | 0111 = 0100755. Only the owner's
// execute bit decides: a file with mode 0700 is stored as 0755 and one with 0600 as 0644, so the
// umask of the building machine does not leak into the ZIP.
quint32 unix_mode_of(const QFileInfo& info) {
  quint32 mode = 0100644; // regular file, rw-r--r--
  if (info.permissions() & QFileDevice::ExeOwner)
    mode |= 0111;
  return mode;
}

// Every file under `folder`, below a top-level "Morvena/" folder, in a stable order. Links
// are refused: the updater refuses them too.
QByteArray build_zip(const QString& folder) {
  // Absolute: a relative root would make relativeFilePath return the walked paths whole.
  const QDir root(QFileInfo(folder).absoluteFilePath());
  QStringList files;
  QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // A link to a file passes the QDir::Files filter, so it has to be tested for here; without
    // this the target's content would be packed as if it were a regular file.
    if (QFileInfo(path).isSymLink())
      throw MorvenaError(
          fill(::tr("collegamento non ammesso in una versione da distribuire: {}"), {path}));
    // Kept relative to the root because this path becomes the entry name: bin/app is stored as
    // Morvena/bin/app.
    files << root.relativeFilePath(path);
  }
  if (files.isEmpty())
    throw MorvenaError(fill(::tr("{} non contiene file"), {folder}));
  // QDirIterator promises no order. QString's operator< compares code units and ignores the
  // locale, so the same names give the same entry order on another machine.
  std::sort(files.begin(), files.end());
  ziparc::ZipWriter writer;
  for (const QString& relative : files)
    writer.add(QStringLiteral("Morvena/") + relative, cli::read_input(root.filePath(relative)),
               unix_mode_of(QFileInfo(root.filePath(relative))));
  return writer.finish();
}

// Builds the ZIP, its digest and the signed manifest in memory before touching OUTDIR, so an
// unreadable file or key fails with nothing to undo. After that come the folders, the ZIP and the
// manifest, with a rollback if one of these steps fails.
int run(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv, {QStringLiteral("--version"), QStringLiteral("--url"),
                        QStringLiteral("--key"), QStringLiteral("--note"), QStringLiteral("-o")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one installation folder"));
  const QString folder = args.positional.at(0);
  const QString version = args.required(QStringLiteral("--version"));
  const QString url = args.required(QStringLiteral("--url"));
  const QString key_file = args.required(QStringLiteral("--key"));
  const QString out_dir = args.required(QStringLiteral("-o"));
  // Checked before the slow work, since the version becomes part of the ZIP's file name as well as
  // a manifest field.
  if (!update::is_plain_version(version))
    throw cli::UsageError(QStringLiteral("--version needs dotted integers, not '%1'").arg(version));
  if (!QFileInfo(folder).isDir())
    throw MorvenaError(fill(::tr("non è una cartella: {}"), {folder}));

  // The digest below is taken over this very buffer, which is also what gets written to zip_path;
  // reading the folder a second time could give other bytes.
  const QByteArray zip = build_zip(folder);
  const QString sha =
      QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex());
  const QByteArray manifest =
      update::sign_manifest({{QStringLiteral("version"), version},
                             {QStringLiteral("url"), url},
                             {QStringLiteral("sha256"), sha},
                             {QStringLiteral("note"), args.value(QStringLiteral("--note"))}},
                            cli::read_input(key_file));

  // The folders made here are removed again should the files not be written: a failure
  // leaves no empty OUTDIR behind.
  QStringList made;
  // Walks up from OUTDIR to the first folder that exists, noting the missing ones with the
  // outermost first. If only /a exists, /a/b/c gives [/a/b, /a/b/c]. An existing OUTDIR leaves the
  // list empty and remove_made then does nothing.
  for (QFileInfo level(QFileInfo(out_dir).absoluteFilePath()); !level.exists();
       level = QFileInfo(level.absolutePath()))
    made.prepend(level.absoluteFilePath());
  const auto remove_made = [&made] {
    // Goes from the innermost folder outwards, because rmdir refuses a folder that still holds
    // another. The signed index lets an empty list start at -1 and end at once.
    for (qsizetype i = made.size() - 1; i >= 0; --i)
      QDir().rmdir(made.at(i)); // only when empty
  };
  // mkpath can fail after creating some of the levels, hence the cleanup here too; it succeeds
  // when the folder is already there.
  if (!QDir().mkpath(out_dir)) {
    remove_made();
    throw MorvenaError(fill(::tr("impossibile creare {}"), {out_dir}));
  }
  const QString zip_path = QDir(out_dir).filePath(QStringLiteral("Morvena-%1.zip").arg(version));
  const QString manifest_path = QDir(out_dir).filePath(QStringLiteral("manifest.json"));
  // Has to be asked before the write, after which a ZIP would be found either way. The rollback
  // uses it to delete only a ZIP that was not there before this run.
  const bool zip_existed = QFileInfo::exists(zip_path);
  try {
    write_file_atomic(zip_path, zip);
    write_file_atomic(manifest_path, manifest);
  } catch (...) {
    // A new ZIP without its manifest is no release: it goes again.
    if (!zip_existed)
      QFile::remove(zip_path);
    // Comes after the ZIP's removal: a folder still holding the ZIP would not be empty and rmdir
    // would leave it.
    remove_made();
    throw;
  }
  cli::print_json(QJsonObject{{QStringLiteral("version"), version},
                              {QStringLiteral("zip"), zip_path},
                              {QStringLiteral("manifest"), manifest_path},
                              {QStringLiteral("sha256"), sha},
                              {QStringLiteral("bytes"), qint64(zip.size())}});
  return 0;
}

const cli::CliRegistration
    reg("make-release", "build a release ZIP and its signed update manifest",
        "usage: morvena-cli make-release FOLDER --version V --url URL --key PRIVATE.pem\n"
        "       [--note TEXT] -o OUTDIR\n"
        "Packs every file of FOLDER (the installation) under a top-level \"Morvena/\" folder\n"
        "into OUTDIR/Morvena-V.zip and writes OUTDIR/manifest.json with its SHA-256, URL\n"
        "(where the ZIP will be published), version and note, signed with the Ed25519\n"
        "private key (PEM, from `openssl genpkey -algorithm ed25519`).\n"
        "Prints {\"version\",\"zip\",\"manifest\",\"sha256\",\"bytes\"}.",
        &run);

} // namespace
