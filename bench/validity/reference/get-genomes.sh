#!/bin/sh
# Puts the reference genomes of reference-regions.tsv into DEST (default: validity-genomes), one FASTA file per
# genome: six from Debian example packages, and five from COPIES, a folder of gzipped copies (as
# NC_002935.2_Cdiphtheriae_NCTC13129.fna.gz), when it is given and holds them. A genome whose copy is missing is
# left out with one line that says so. Needs apt-get and dpkg. Writes DEST/genomes.tsv: accession, file,
# organism. Run it again: it does nothing when DEST has its genomes.tsv.
set -eu
dest=${1:-validity-genomes}
copies=${2:-}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
[ -f "$dest/genomes.tsv" ] && exit 0
if [ -n "$copies" ] && [ -d "$copies" ]; then copies=$(cd "$copies" && pwd); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get download bowtie-examples abacas-examples kleborate-examples ragout-examples >/dev/null 2>&1 ||
  { apt-get update >/dev/null 2>&1 && apt-get download bowtie-examples abacas-examples kleborate-examples ragout-examples >/dev/null; }
for f in *.deb; do dpkg -x "$f" x; done
doc=x/usr/share/doc
first_record() { awk '/^>/{n++} n==1'; }
zcat "$doc/bowtie/examples/genomes/NC_008253.fna.gz" > "$dest/NC_008253.1.fna"
zcat "$doc/abacas-examples/SS_SC84.dna.gz" > "$dest/FM252031.1.fna"
xzcat "$doc/kleborate/examples/data/NTUH-K2044.fna.xz" | gzip -c > "$dest/AP006725.1-assembly.fna.gz"
xzcat "$doc/kleborate/examples/data/Klebs_HS11286.fna.xz" | gzip -c > "$dest/CP003200.1-assembly.fna.gz"
zcat "$doc/ragout/examples/E.Coli/references/MG1655-K12.fasta.gz" | first_record > "$dest/NC_000913.2.fna"
zcat "$doc/ragout/examples/S.Aureus/references/N315.fasta.gz" | first_record > "$dest/NC_002745.2.fna"
cat > "$dest/genomes.tsv.part" <<LIST
accession	file	organism
NC_008253.1	NC_008253.1.fna	Escherichia coli 536 (chromosome)
FM252031.1	FM252031.1.fna	Streptococcus suis SC84 (chromosome; its record is named all_bases)
AP006725.1	AP006725.1-assembly.fna.gz	Klebsiella pneumoniae NTUH-K2044 (chromosome AP006725.1 and plasmid)
CP003200.1	CP003200.1-assembly.fna.gz	Klebsiella pneumoniae HS11286 (chromosome CP003200.1 and six plasmids)
NC_000913.2	NC_000913.2.fna	Escherichia coli K-12 MG1655 (chromosome; its record is named K-12-MG1655)
NC_002745.2	NC_002745.2.fna	Staphylococcus aureus N315 (chromosome)
LIST
# The five genomes no Debian package carries, from their copies.
copy() {  # copy ACCESSION COPY-FILE ORGANISM
  if [ -n "$copies" ] && [ -f "$copies/$2" ]; then
    zcat "$copies/$2" > "$dest/$1.fna"
    printf '%s\t%s.fna\t%s\n' "$1" "$1" "$3" >> "$dest/genomes.tsv.part"
  else
    echo "get-genomes.sh: $1 ($3) left out: no copy $2 in ${copies:-the copies folder (none given)}" >&2
  fi
}
copy NC_002935.2 NC_002935.2_Cdiphtheriae_NCTC13129.fna.gz "Corynebacterium diphtheriae NCTC 13129 (chromosome)"
copy NC_010473.1 NC_010473.1_Ecoli_K12_DH10B.fna.gz "Escherichia coli K-12 DH10B (chromosome)"
copy NC_000962.3 NC_000962.3_Mtuberculosis_H37Rv.fna.gz "Mycobacterium tuberculosis H37Rv (chromosome)"
copy NC_002696.2 NC_002696.2_Ccrescentus_CB15.fna.gz "Caulobacter crescentus CB15 (chromosome)"
copy NC_002695.2 NC_002695.2_Ecoli_O157H7_Sakai.fna.gz "Escherichia coli O157:H7 Sakai (chromosome)"
mv "$dest/genomes.tsv.part" "$dest/genomes.tsv"
